#!/usr/bin/env bash
# The demo: installs what is missing, builds, makes a few short sample clips, a video group
# "default" and a backup playlist in demo/ (the demo's module directory, beside build/), and
# starts the saver there. Move the mouse or press a key to end it; `demo/cinelume /c` opens
# its setup window.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [[ -z "${DISPLAY:-}" ]]; then
  echo "demo.sh: no X display (DISPLAY is not set); run it from a desktop session." >&2
  exit 1
fi

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

demo=$top/demo
mkdir -p "$demo"
# The module directory is the program directory: the demo gets a copy (or a hard link) of the
# launcher and of every program it and the locker start.
for program in "$top"/build/cinelume "$top"/build/cinelume-*; do
  [[ -f "$program" && -x "$program" ]] || continue
  rm -f "$demo/${program##*/}"
  ln "$program" "$demo/${program##*/}" 2>/dev/null || cp "$program" "$demo/${program##*/}"
done

# Playlist records hold at most 60 bytes of a clip's path: keep the clips where that fits.
clips=$demo/clips
if (( ${#clips} > 44 )); then
  clips=/tmp/cinelume-demo-$(id -u)
fi
mkdir -p "$clips"

# make_clip FILE SOURCE: four seconds of an ffmpeg test source as MJPEG (decodes anywhere).
make_clip() {
  [[ -s "$clips/$1" ]] && return 0
  local format=avi
  [[ "$1" == *.mov ]] && format=mov
  ffmpeg -nostdin -y -loglevel error -f lavfi -i "$2" -t 4 -c:v mjpeg -q:v 4 -pix_fmt yuvj420p \
    -f "$format" "$clips/$1.part"
  mv "$clips/$1.part" "$clips/$1"
}
echo "Making sample clips in $clips"
make_clip bars.avi "smptebars=size=480x360:rate=25"
make_clip pattern.avi "testsrc=size=400x300:rate=25"
make_clip fractal.mov "mandelbrot=size=320x240:rate=25"
make_clip life.avi "life=size=360x240:rate=25:mold=10:ratio=0.1:life_color=#ffd000:death_color=#204080"
make_clip cells.avi "cellauto=size=320x200:rate=25:rule=110"

# record TEXT LENGTH: one fixed-length record, filled with spaces.
record() { printf "%-$2s" "$1"; }

# The demo's own settings and playlists are written once; changes made with
# `demo/cinelume /c` are kept on the next run.
if [[ ! -e "$demo/clthemes.dat" ]]; then
  record default 8 > "$demo/clthemes.dat"
  for clip in bars.avi pattern.avi fractal.mov life.avi; do record "$clips/$clip" 60; done > "$demo/default.dat"
  record "$clips/cells.avi" 60 > "$demo/vidback.dat"
fi
if [[ ! -e "$demo/cl.ini" ]]; then
  printf '[THEME]\nTheme=default\n[RANDOMIZE]\nRANDM=0\n[AUDIO STATUS]\nAUDIO=0\n[PROTECT]\nPW=0\n' > "$demo/cl.ini"
  chmod 600 "$demo/cl.ini"
fi
[[ -e "$demo/win.ini" ]] || printf '[MCIAVI]\nDefaultVideo=Window\n' > "$demo/win.ini"

echo "Starting the saver: move the mouse or press a key to end it."
exec "$demo/cinelume" /s
