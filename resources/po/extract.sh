#!/usr/bin/env bash
# Extracts every TR("...") and TRN("...") text of the sources into a .pot template.
set -euo pipefail
src=$1
out=$2
mkdir -p "$(dirname "$out")"
cd "$src"
find src cli -name '*.cpp' -o -name '*.h' | LC_ALL=C sort > "$out.files"
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=TR --keyword=TRN \
    --package-name=reelnook --no-location --sort-output -o "$out" -f "$out.files"
rm -f "$out.files"
# xgettext writes nothing when no text is found
[ -f "$out" ] || printf 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n' > "$out"
