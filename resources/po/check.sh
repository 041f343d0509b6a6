#!/usr/bin/env bash
# Fails when a translatable text of the sources has no translation in one of the catalogues, or when a
# catalogue does not compile.
set -uo pipefail
src=$1
work=$2
shift 2
mkdir -p "$work"
"$src/resources/po/extract.sh" "$src" "$work/reelnook.pot" || exit 1
status=0
total=$(grep -c '^msgid ' "$work/reelnook.pot")
for lang in "$@"; do
    po="$src/resources/po/$lang.po"
    if ! msgfmt --check -o /dev/null "$po"; then
        echo "FAIL: $lang.po does not compile"
        status=1
        continue
    fi
    # msgcmp reports every text of the template that the catalogue lacks or leaves untranslated/fuzzy.
    if ! msgcmp "$po" "$work/reelnook.pot" 2> "$work/$lang.missing"; then
        echo "FAIL: $lang.po lacks translations:"
        grep -o 'this message.*\|msgid.*' "$work/$lang.missing" | head -n 40
        sed -n '1,80p' "$work/$lang.missing" | grep -v '^$' | head -n 80
        status=1
    else
        echo "ok: $lang.po translates all $((total - 1)) texts"
    fi
done
exit $status
