#!/usr/bin/env bash
# Draws docs/screenshot.png: the main window with a small sample catalogue, on a virtual X screen.
# Needs a build (scripts/build.sh), xvfb, x11-utils and imagemagick (scripts/install-deps.sh --tests).
#   scripts/screenshot.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screenshot.png}")
bin=$PWD/${BUILD_DIR:-build}/bin
videos=$PWD/tests/data/video
# A home of its own, under a name that reads well in the status bar.
work=/tmp/reelnook-sample
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
export HOME=$work
unset XDG_CONFIG_HOME XDG_DATA_HOME

# The sample catalogue, made as a user would make it with the command-line tool.
C=$bin/reelnook-cli
$C create Home >/dev/null
$C add-value Home friends Peter >/dev/null
add_disk() { $C add-disk Home --Number "$1" --Name "$2" --Category "$3" --TypeDisk "$4" --Firm "$5" >/dev/null; }
add_disk 1 "Summer evenings" Movies DVD Verbatim
add_disk 2 "Cartoons 1" Cartoons CD TDK
add_disk 3 "Road movies" Movies DVD Verbatim
add_movie() {  # DISK TITLE YEAR GENRE DIRECTOR FILE
    local id
    id=$($C add-movie Home --disk "$1" --NameMain "$2" --YearCreate "$3" --Genres "$4" --Producer "$5")
    $C apply-mediainfo Home "$videos/$6" --movie "$id" >/dev/null
    echo "$id"
}
first=$(add_movie 1 "The Long Summer" 1999 Drama "Anna Petrova" xvid-mp3.avi)
add_movie 1 "Night Train" 2004 Thriller "Ivan Sokolov" h264-aac.mp4 >/dev/null
add_movie 1 "Quiet Harbour" 2011 Drama "Maria Levina" mpeg4-aac.mkv >/dev/null
add_movie 2 "The Brave Little Fox" 1987 Animation "Oleg Brun" mpeg2-mp2.mpg >/dev/null
add_movie 3 "Endless Road" 2001 Adventure "Pavel Orlov" two-audio.avi >/dev/null
$C edit-movie Home "$first" --Rating 8 --Info "Two friends spend a last summer by the sea before going their ways." >/dev/null
$C add-actor Home "$first" "Anna Petrova" >/dev/null
$C add-actor Home "$first" "Peter Ivanov" >/dev/null
$C lend Home 2 Peter >/dev/null

mkdir -p "$HOME/.config/reelnook"
printf '[fmDisks]\r\nLang=en\r\nBase=Home.rnk\r\n' >"$HOME/.config/reelnook/reelnook.ini"

# The window on a screen of its own, taken once it has drawn itself.
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 1100x800x24" bash -c '
    "$0" & pid=$!
    for _ in $(seq 1 100); do
        id=$(xwininfo -root -tree 2>/dev/null | awk "/\"Reelnook Keeper\"/ { print \$1; exit }")
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { kill $pid; echo "the window did not show" >&2; exit 1; }
    sleep 3
    import -window "$id" "$1"
    kill $pid' "$bin/reelnook" "$out"
echo "$out"
