#!/usr/bin/env bash
# Makes the benchmark's clips with ffmpeg (MPEG-4 video and MP3 sound in AVI, the usual
# make-up of an .avi clip) into DIR, once:
#   start-320.avi, start-1280.avi   solid red, 10 s, for the start-up (the first frame is red)
#   change-COLOUR.avi               320x240, 2 s of one colour whose last frame is white
#   cpu-320.avi, cpu-1280.avi       a moving test picture with sound, 16 s
#   cpu-3840.avi                    the same at 3840x2160
#   asleep.avi                      320x240, 30 s of a colour that changes with every frame
#   first-cinepak.avi               320x240 Cinepak and PCM sound (as in clips of the 1990s),
#                                   solid red, 4 s, for the first frame's size and place
#   make-clips.sh DIR
set -euo pipefail
dir=$1
mkdir -p "$dir"

encode() {  # OUTPUT FFMPEG-INPUT-ARGS...
  local out=$dir/$1
  shift
  [[ -s $out ]] && return 0
  ffmpeg -y -loglevel error "$@" -c:v mpeg4 -q:v 3 -pix_fmt yuv420p -c:a libmp3lame -b:a 128k \
    -f avi "$out.part.avi"
  mv "$out.part.avi" "$out"
}

for size in 320x240 1280x720; do
  name=${size%x*}
  encode "start-$name.avi" -f lavfi -i "color=c=red:s=$size:r=25:d=10" -f lavfi -i "sine=frequency=440:d=10" \
    -map 0:v -map 1:a
done
for size in 320x240 1280x720 3840x2160; do
  name=${size%x*}
  encode "cpu-$name.avi" -f lavfi -i "testsrc2=s=$size:r=25:d=16" -f lavfi -i "sine=frequency=440:d=16" \
    -map 0:v -map 1:a
done
encode asleep.avi -f lavfi -i "sine=frequency=440:d=30" -filter_complex "color=c=red:s=320x240:r=25:d=30,hue=h=t*90[v]" \
  -map "[v]" -map 0:a
if [[ ! -s $dir/first-cinepak.avi ]]; then
  ffmpeg -y -loglevel error -f lavfi -i "color=c=red:s=320x240:r=15:d=4" -f lavfi -i "sine=frequency=440:d=4" \
    -map 0:v -map 1:a -c:v cinepak -pix_fmt rgb24 -c:a pcm_s16le -f avi "$dir/first-cinepak.part.avi"
  mv "$dir/first-cinepak.part.avi" "$dir/first-cinepak.avi"
fi
# 49 frames of the colour and one white frame: the white frame marks the clip's last frame.
for colour in red lime blue yellow; do
  encode "change-$colour.avi" -f lavfi -i "sine=frequency=440:d=2" -filter_complex \
    "color=c=$colour:s=320x240:r=25:d=1.96[a];color=c=white:s=320x240:r=25:d=0.04[b];[a][b]concat=n=2:v=1:a=0[v]" \
    -map "[v]" -map 0:a
done
