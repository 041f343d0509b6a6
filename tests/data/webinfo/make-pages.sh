#!/bin/sh
# Writes the saved pages of the two movie sites (Windows-1251, as the sites serve them) from their UTF-8
# sources in utf8/. Run it after changing a source; the written pages are kept in the repository.
set -eu
cd "$(dirname "$0")"
for f in utf8/*.html; do
    iconv -f UTF-8 -t CP1251 "$f" > "$(basename "$f")"
done
