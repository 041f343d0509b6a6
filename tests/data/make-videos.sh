#!/usr/bin/env bash
# Regenerates the small video fixtures of the media tests in tests/data/video.
# Each file is one or two seconds of a 160x120 test picture and a tone, a few KiB in size.
set -euo pipefail
cd "$(dirname "$0")"
out=video
mkdir -p "$out"

ff() { ffmpeg -hide_banner -loglevel error -y -bitexact "$@"; }
picture=(-f lavfi -i "smptebars=size=160x120:rate=25:duration=1")
tone=(-f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1")
tone2=(-f lavfi -i "sine=frequency=880:sample_rate=48000:duration=1")
picture2=(-f lavfi -i "smptebars=size=160x120:rate=25:duration=2")
tone_2s=(-f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2")

# AVI: MPEG-4 Visual tagged XVID, MP3 audio, two seconds.
ff "${picture2[@]}" "${tone_2s[@]}" -c:v mpeg4 -vtag XVID -q:v 31 -c:a libmp3lame -b:a 32k -ac 1 \
   "$out/xvid-mp3.avi"

# MP4: H.264 and AAC (mpeg4 video when this ffmpeg has no libx264).
encoders=$(ffmpeg -hide_banner -encoders 2>/dev/null)
if grep -q libx264 <<<"$encoders"; then
  vcodec=(-c:v libx264 -preset ultrafast -crf 45 -pix_fmt yuv420p)
else
  echo "make-videos.sh: no libx264, the MP4 fixture gets MPEG-4 Visual video" >&2
  vcodec=(-c:v mpeg4 -q:v 31)
fi
ff "${picture[@]}" "${tone[@]}" "${vcodec[@]}" -c:a aac -b:a 32k -ac 1 "$out/h264-aac.mp4"

# MPEG program stream: MPEG-2 video and MP2 audio.
ff "${picture[@]}" "${tone[@]}" -c:v mpeg2video -q:v 31 -c:a mp2 -b:a 64k -ac 1 -f vob "$out/mpeg2-mp2.mpg"

# Matroska as ffmpeg writes it: no bit rate or size per stream. Two seconds, because the library
# measures the streams of a file short enough to be read whole by its quick pass; AAC, because with
# a constant-rate audio stream the library works out the video rate as the remainder.
ff "${picture2[@]}" "${tone_2s[@]}" -c:v mpeg4 -q:v 31 -c:a aac -b:a 32k -ac 1 "$out/mpeg4-aac.mkv"

# Matroska as most Matroska files are made (by the Matroska muxing tools): each track carries its
# statistics, bit rate included. Made only where those tools are installed; the file is committed.
if command -v mkvmerge >/dev/null 2>&1; then
    mkvmerge -q -o "$out/mpeg4-aac-stats.mkv" "$out/mpeg4-aac.mkv"
fi

# Two audio streams of different sampling rates.
ff "${picture[@]}" "${tone[@]}" "${tone2[@]}" -map 0:v -map 1:a -map 2:a -c:v mpeg4 -q:v 31 \
   -c:a libmp3lame -b:a 32k -ac 1 "$out/two-audio.avi"

# Video only.
ff "${picture[@]}" -c:v mpeg4 -q:v 31 "$out/no-audio.avi"

# Not a video at all, and an empty file.
printf 'This is a shopping list, not a movie.\nMilk\nBread\n' >"$out/not-a-video.avi"
: >"$out/empty.avi"

ls -l "$out"

# The damaged copies in video/damaged are made from these files by video/damaged/make-damaged.py,
# which changes single bytes at fixed offsets: run it again after these files were made anew, and
# check that the copies still crash or stall the reader (make-damaged.py search finds new ones).
