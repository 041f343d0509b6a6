#!/usr/bin/env bash
# Builds the Debian package with CPack, unpacks it into a scratch root (dpkg-deb -x) and runs what it
# holds from there: the command-line tool makes a catalogue from the packaged template, reads a video
# file through the packaged reader worker and lists the catalogue; the program starts on the offscreen
# platform in Russian, loads its Russian messages from the scratch root and opens that catalogue.
#   test_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The package, into a folder of the test's own (a package built meanwhile by scripts/package.sh is left alone).
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"

# Its dependencies come from the binaries: the libraries they link are named, with versions.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6core6 libsqlite3-0 libmediainfo0v5 libxlsxwriter4 libc6; do
    grep -q "\\b$lib\\b" <<<"$depends" || fail "Depends lacks $lib"
done

# What a desktop and a user look for.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/bin/reelnook /usr/bin/reelnook-cli /usr/libexec/reelnook/reelnook-reader \
         /usr/share/reelnook/Empty.rnk \
         /usr/share/locale/ru/LC_MESSAGES/reelnook.mo /usr/share/locale/uk/LC_MESSAGES/reelnook.mo \
         /usr/share/applications/org.reelnook.Keeper.desktop /usr/share/metainfo/org.reelnook.Keeper.metainfo.xml \
         /usr/share/mime/packages/org.reelnook.Keeper.xml \
         /usr/share/icons/hicolor/scalable/apps/reelnook.svg /usr/share/icons/hicolor/48x48/apps/reelnook.png \
         /usr/share/icons/hicolor/256x256/apps/reelnook.png /usr/share/man/man1/reelnook-cli.1.gz; do
    grep -qx "$f" "$work/contents" || fail "the package lacks $f"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
unset REELNOOK_READER
cli=$root/usr/bin/reelnook-cli

"$cli" create Home
"$cli" add-disk Home --Number 1 --Name "Disk 1" --Category Movies --TypeDisk DVD
"$cli" add-movie Home --disk 1 --NameMain "The Long Summer" --YearCreate 1999
# Read by the packaged reader worker in libexec (the verb fails when no worker can be started).
"$cli" apply-mediainfo Home "$source/tests/data/video/xvid-mp3.avi" --movie 1
listing=$("$cli" movies Home --disk 1 --json)
echo "$listing"
grep -q '"The Long Summer"' <<<"$listing" || fail "the movie is not listed"
grep -q '"XviD"\|"xvid"\|XVID' <<<"$listing" || fail "the video file's codec was not read into the movie"
"$cli" disks Home | grep -q "Disk 1" || fail "the disk is not listed"

# The manual page reads.
zcat "$root/usr/share/man/man1/reelnook-cli.1.gz" | grep -q '^\.SH VERBS' || fail "the manual page has no verbs"

# The program in Russian, given a catalogue file outside the Base folder on its command line (as the
# file manager starts it). It keeps running until it is closed; it is ended once it has shown that it
# found its files in the scratch root and opened the file it was given, not the stored choice.
mkdir -p "$XDG_CONFIG_HOME/reelnook" "$work/elsewhere"
printf '[fmDisks]\r\nLang=ru\r\nBase=Home.rnk\r\n' >"$XDG_CONFIG_HOME/reelnook/reelnook.ini"
catalogue=$work/elsewhere/Lent.rnk
cp "$XDG_DATA_HOME/reelnook/Base/Home.rnk" "$catalogue"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/reelnook" "$catalogue" >"$work/reelnook.log" 2>&1 &
pid=$!
mo=$root/usr/share/locale/ru/LC_MESSAGES/reelnook.mo
for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || { cat "$work/reelnook.log"; fail "reelnook ended at start"; }
    # gettext maps the message catalogue it reads; the catalogue file is open while it is shown.
    if grep -qF "$mo" "/proc/$pid/maps" && ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF "$catalogue"; then
        echo "reelnook runs in Russian from $root and has $catalogue open"
        exit 0
    fi
    sleep 0.1
done
cat "$work/reelnook.log"
grep -F reelnook "/proc/$pid/maps" || true
fail "reelnook did not load $mo and open $catalogue within 30 s"
