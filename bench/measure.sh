#!/usr/bin/env bash
# Runs every measurement in the X server of $DISPLAY and prints the result table. bench/run.sh
# calls it under scripts/with-xvfb.sh; run it by hand the same way:
#   scripts/with-xvfb.sh bench/measure.sh BUILD_DIR
# Environment: BENCH_RUNS (start-up runs per player, default 7), BENCH_QUICK=1 (one run of
# everything, for checking the script itself).
# The rows of a large clip need a 1920x1080 screen: the script runs itself for them under a
# second Xvfb of that size (measure.sh --large BUILD_DIR WORK_DIR). The Wayland rows run on a
# headless sway of their own (bench/wayland.sh); measure.sh --wayland BUILD_DIR runs only them,
# with or without an X server. measure.sh --cover BUILD_DIR runs only the rows of the cover and
# the grabs from the start of a saver run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
part=all
if [[ ${1:-} == --large ]]; then part=large; shift; fi
if [[ ${1:-} == --wayland ]]; then part=wayland; shift; fi
if [[ ${1:-} == --cover ]]; then part=cover; shift; fi
build=$(cd "${1:?usage: measure.sh BUILD_DIR}" && pwd)
watch=$build/cl_pixel_watch
fake_dpms=$build/bench/libcl_bench_fake_dpms.so
runs=${BENCH_RUNS:-7}
change_runs=7      # ours: at least this many runs, and more until min_changes changes are seen
change_runs_max=12
min_changes=30
change_runs_mpv=3
cpu_runs=3
cpu_seconds=10
layout_starts=50
if [[ ${BENCH_QUICK:-0} == 1 ]]; then runs=1 change_runs=1 change_runs_max=1 min_changes=1 change_runs_mpv=1 cpu_runs=1 cpu_seconds=2 layout_starts=2; fi

if [[ $part == large ]]; then
  work=${2:?usage: measure.sh --large BUILD_DIR WORK_DIR}
else
  work=$(mktemp -d /tmp/cl-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  : >"$work/rows"
fi
rows=$work/rows
logs=${BENCH_LOGS:-$work/logs}
mkdir -p "$logs"

# mpv as the reference, doing the same work as the saver's libmpv: the same video output
# (plain "mpv --no-config" picks vo=sdl under Xvfb, which centres its window on a 640x480
# screen and ignores --fs without a window manager, so its picture is not where ours is).
mpv_cmd=(mpv --no-config --vo=gpu --opengl-sw=yes --hwdec=auto-safe)
# And mpv's software output, the reference of the CPU a machine without a GPU can spend: its
# X11 output scales on the processor and puts the picture on the screen through MIT-SHM.
mpv_x11_cmd=(mpv --no-config --vo=x11)

section() { echo "section|$1" >>"$rows"; }
row() {  # FIGURE OURS MPV RATIO GOAL VERDICT
  local IFS='|'
  echo "row|$*" >>"$rows"
}
column_median() { awk -v c="$2" -v d="${3:-1}" '{print $c / d}' "$1" | median; }  # FILE COLUMN [DIVISOR]
median() { sort -g | awk '{a[NR]=$1} END {if (NR == 0) print "-"; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
lower_quartile() { sort -g | awk '{a[NR]=$1} END {if (NR == 0) print "-"; else print a[int((NR + 3) / 4)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b}'; }
le() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "-" || b == "-") print "-"; else print (a <= b) ? "met" : "MISSED"}'; }
fmt() { awk -v a="$1" -v u="$2" 'BEGIN {if (a == "-") print "-"; else printf "%.1f%s\n", a, u}'; }
fmt3() { awk -v a="$1" 'BEGIN {if (a == "-") print "-"; else printf "%.3f\n", a}'; }

# The X server's pid: the Xvfb that scripts/with-xvfb.sh started beside this script.
xserver_pid() {
  local dir
  for dir in /proc/[0-9]*; do
    if [[ $(cat "$dir/comm" 2>/dev/null) == Xvfb ]] && [[ $(awk '{print $4}' "$dir/stat" 2>/dev/null) == "$PPID" ]]; then
      basename "$dir"
      return
    fi
  done
  echo 0
}

# A module directory running the group "default" of the given clips in list order, with
# sound on and no password.
make_module() {  # DIR DISPLAY-MODE CLIP...
  local dir=$1 mode=$2
  shift 2
  mkdir -p "$dir"
  local program
  for program in "$build"/cinelume "$build"/cinelume-*; do
    if [[ -f "$program" && -x "$program" ]]; then cp "$program" "$dir/${program##*/}"; fi
  done
  printf '[THEME]\nTheme=default\n[AUDIO STATUS]\nAUDIO=1\n[RANDOMIZE]\nRANDM=0\n[PROTECT]\nPW=0\n' >"$dir/cl.ini"
  printf '[MCIAVI]\nDefaultVideo=%s\n' "$mode" >"$dir/win.ini"
  printf '%-8s' default >"$dir/clthemes.dat"
  : >"$dir/default.dat"
  local clip
  for clip in "$@"; do
    (( ${#clip} <= 60 )) || { echo "clip path too long for a record: $clip" >&2; exit 1; }
    printf '%-60s' "$clip" >>"$dir/default.dat"
  done
}

machine() {
  local cpu cores mem
  cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
  cores=$(nproc)
  mem=$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)
  echo "Machine:  $cpu, $cores cores, $mem memory"
  echo "System:   Linux $(uname -r), Debian $(cat /etc/debian_version)"
  echo "Software: Qt $(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null)," \
    "libmpv $(dpkg-query -W -f='${Version}' libmpv2 2>/dev/null), $(mpv --version | head -1 | cut -d' ' -f1-2)," \
    "Mesa $(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null)," \
    "Xvfb $(dpkg-query -W -f='${Version}' xvfb 2>/dev/null)"
  echo "Wayland:  sway $(dpkg-query -W -f='${Version}' sway 2>/dev/null) headless (pixman), grim $(dpkg-query -W -f='${Version}' grim 2>/dev/null)"
  if [[ -n ${DISPLAY:-} ]]; then
    echo "Display:  $DISPLAY, $(xdpyinfo 2>/dev/null | sed -n 's/^ *dimensions: *\([0-9x]*\) pixels.*/\1/p' | head -1) (Xvfb, no window manager)"
  fi
  echo "Reference player: ${mpv_cmd[*]}; and ${mpv_x11_cmd[*]} (software output)"
  echo "Load:     $load_before before the run (1, 5, 15 min), $(cut -d' ' -f1-3 /proc/loadavg) after"
}

# ---- Start-up: from the start of the command to the clip's first frame on the screen -------
first_frame() {  # LOG COMMAND...
  local log=$1
  shift
  "$watch" --first ff0000 --timeout 20 --log "$log" -- "$@" | awk '/^first_ms/ {print $2}'
}

startup() {  # LABEL DISPLAY-MODE CLIP MPV-EXTRA...
  local label=$1 mode=$2 clip=$3
  shift 3
  local module=$work/start-$RANDOM
  make_module "$module" "$mode" "$clip"
  local ours=() theirs=() i
  # One run of each first, not counted: the page cache and Mesa's shader cache warm up.
  first_frame "$logs/startup-warm.log" "$module/cinelume" /s >/dev/null
  first_frame "$logs/startup-warm-mpv.log" "${mpv_cmd[@]}" "$@" "$clip" >/dev/null
  for ((i = 0; i < runs; ++i)); do
    ours+=("$(first_frame "$logs/startup-$i.log" "$module/cinelume" /s)")
    theirs+=("$(first_frame "$logs/startup-mpv-$i.log" "${mpv_cmd[@]}" "$@" "$clip")")
  done
  local a b
  a=$(printf '%s\n' "${ours[@]}" | grep . | median)
  b=$(printf '%s\n' "${theirs[@]}" | grep . | median)
  local r
  r=$(ratio "$a" "$b")
  row "start-up to first frame, $label" "$(fmt "$a" " ms")" "$(fmt "$b" " ms")" "$r" "ratio <= 0.9" "$(le "$r" 0.9)"
  echo "startup $label ours: ${ours[*]} mpv: ${theirs[*]}" >>"$logs/raw.txt"
}

# ---- The first frame's size and place ------------------------------------------------------
# Starts of one 320x240 clip, the whole screen read from the start until 500 ms after the first
# frame: the clip's colour anywhere but on its place (centred, as large as the screen takes in
# full screen, at its own size in window mode) is a frame at a wrong size or place.
first_layout() {  # LABEL DISPLAY-MODE CLIP STARTS
  local label=$1 mode=$2 clip=$3 starts=$4
  local module=$work/layout-$RANDOM width height rect wrong=0 longest=0 seen=0 i out
  make_module "$module" "$mode" "$clip"
  read -r width height < <(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p' | head -1)
  # Full screen: the clip's 4:3 as large as the screen takes, centred.
  local w=320 h=240
  if [[ $mode != Window ]]; then
    if ((width * 3 > height * 4)); then h=$height w=$(((height * 4 + 1) / 3)); else w=$width h=$(((width * 3 + 2) / 4)); fi
  fi
  rect=$(((width - w) / 2)),$(((height - h) / 2)),$w,$h
  for ((i = 0; i < starts; ++i)); do
    out=$("$watch" --first ff0000 --expect "$rect" --timeout 20 --log "$logs/layout-$i.log" -- "$module/cinelume" /s)
    grep -q '^layout_wrong_reads' <<<"$out" || continue
    seen=$((seen + 1))
    if [[ $(awk '/^layout_wrong_reads/ {print $2}' <<<"$out") != 0 ]]; then
      wrong=$((wrong + 1))
      longest=$(awk -v m="$longest" '/^layout_wrong_ms/ {print ($2 > m) ? $2 : m}' <<<"$out")
    fi
    echo "layout $label $i: $(tr '\n' ' ' <<<"$out")" >>"$logs/raw.txt"
  done
  local cell
  if ((wrong == 0)); then cell="none in $seen"; else cell="$wrong of $seen, up to $(fmt "$longest" " ms")"; fi
  row "first frame at a wrong size or place, $label" "$cell" "" "" "none in $starts" \
    "$( ((wrong == 0 && seen == starts)) && echo met || echo MISSED)"
}

# ---- A protected run: from the start of the command to its black cover on the screen -------
cover_time() {  # CLIP
  local module=$work/cover-$RANDOM
  make_module "$module" Window "$1"
  sed -i 's/^PW=0$/PW=1/' "$module/cl.ini"
  printf '[PASSWORD]\nPword=SECRET\n' >>"$module/cl.ini"
  local times=() i
  xsetroot -solid white
  for ((i = 0; i < runs; ++i)); do
    times+=("$("$watch" --first 000000 --tolerance 8 --timeout 10 --log "$logs/cover-$i.log" -- "$module/cinelume" /s |
      awk '/^first_ms/ {print $2}')")
  done
  xsetroot -solid black
  local t
  t=$(printf '%s\n' "${times[@]}" | grep . | median)
  row "protected run: start to the cover on the screen" "$(fmt "$t" " ms")" "" "" "<= 150 ms" "$(le "$t" 150)"
  echo "cover ours: ${times[*]}" >>"$logs/raw.txt"
}

# ---- Every X11 saver run: from the start of the command to the cover and both grabs ----------
# The desktop takes no input once both grabs are held; a run counts from the latest of the
# three moments (the cover's pixel, the keyboard grab, the pointer grab), "-" when one of them
# never came within the timeout.
grabs_time() {  # LABEL PROTECTED(0|1) CLIP COMMAND...   ("MODULE" in COMMAND is the module directory)
  local label=$1 protect=$2 clip=$3
  shift 3
  local module=$work/grabs-$RANDOM
  make_module "$module" Window "$clip"
  if [[ $protect == 1 ]]; then
    sed -i 's/^PW=0$/PW=1/' "$module/cl.ini"
    printf '[PASSWORD]\nPword=SECRET\n' >>"$module/cl.ini"
  fi
  : >"$module/held.lock"
  local command=("${@//MODULE/$module}") times=() i
  xsetroot -solid white
  for ((i = 0; i < runs; ++i)); do
    times+=("$("$watch" --first 000000 --tolerance 8 --grabs --timeout 5 --log "$logs/grabs-$protect-$i.log" -- "${command[@]}" |
      awk '/^(first|keyboard_grab|pointer_grab)_ms/ {n++; if ($2 > t) t = $2} END {print (n == 3) ? t : "-"}')")
  done
  xsetroot -solid black
  local t
  t=$(printf '%s\n' "${times[@]}" | grep -v '^-$' | median)
  [[ $(printf '%s\n' "${times[@]}" | grep -c '^-$') -gt $((runs / 2)) ]] && t=-
  row "$label: start to the cover and both grabs" "$(fmt "$t" " ms")" "" "" "<= 40 ms" "$(le "$t" 40)"
  echo "grabs $label ours: ${times[*]}" >>"$logs/raw.txt"
}

# ---- Clip change -----------------------------------------------------------------------
changes() {  # OUTPUT COMMAND...   appends "change" lines of one traced run
  local out=$1
  shift
  local watches=() clip
  for clip in "${change_clips[@]}"; do watches+=(--watch "$clip"); done
  "$watch" --palette ff0000,00ff00,0000ff,ffff00 --marker ffffff --frame-ms 40 --trace 14 --timeout 20 \
    --log "$logs/change.log" "${watches[@]}" -- "$@" | grep '^change' >>"$out" || true
}

field_median() {  # FILE COLUMN   (columns: 2 gap, 3 poll, 4 rest, 5 black, 6 last frame shown)
  awk -v c="$2" '$c >= 0 {print $c}' "$1" | median
}

black_summary() {  # FILE
  awk '{n++; if ($5 > 0) {b++; if ($5 > m) m = $5}} END {if (n == 0) print "-"; else if (b == 0) printf "none in %d\n", n; else printf "%d of %d, up to %.0f ms\n", b, n, m}' "$1"
}

last_frame_summary() {  # FILE
  awk '{n++; s += $6} END {if (n == 0) print "-"; else printf "%d of %d\n", s, n}' "$1"
}

clip_change() {  # LABEL DISPLAY-MODE MPV-EXTRA...
  local label=$1 mode=$2
  shift 2
  local module=$work/change-$RANDOM ours=$work/change-ours-$RANDOM theirs=$work/change-mpv-$RANDOM i
  make_module "$module" "$mode" "${change_clips[@]}"
  : >"$ours"
  : >"$theirs"
  # A run sees five or six changes; one that ends early (the trace cut inside a change) sees
  # fewer: runs go on until enough changes are seen.
  for ((i = 0; i < change_runs_max && (i < change_runs || $(wc -l <"$ours") < min_changes); ++i)); do
    changes "$ours" "$module/cinelume" /s
    if ((i < change_runs_mpv)); then changes "$theirs" "${mpv_cmd[@]}" "$@" "${change_clips[@]}" "${change_clips[@]}"; fi
  done
  local gap_a gap_b poll_a poll_b rest_a rest_b
  gap_a=$(field_median "$ours" 2)
  gap_b=$(field_median "$theirs" 2)
  poll_a=$(field_median "$ours" 3)
  poll_b=$(field_median "$theirs" 3)
  rest_a=$(field_median "$ours" 4)
  rest_b=$(field_median "$theirs" 4)
  row "clip change, $label: clip end to next first frame" "$(fmt "$gap_a" " ms")" "$(fmt "$gap_b" " ms")" \
    "$(ratio "$gap_a" "$gap_b")" "<= a 500 ms poll + 100 ms" "$(le "$gap_a" 600)"
  row "  of it the wait for the 500 ms poll" "$(fmt "$poll_a" " ms")" "$(fmt "$poll_b" " ms")" "" "<= 500 ms" \
    "$(le "$poll_a" 500)"
  # mpv probes the missing sound device again for every clip (~100 ms) in some changes and not
  # in others; its fastest quarter is its change without that probe, the goal to meet.
  local rest_q
  rest_q=$(awk '$4 >= 0 {print $4}' "$theirs" | lower_quartile)
  row "  the rest: close, open, layout, first frame" "$(fmt "$rest_a" " ms")" "$(fmt "$rest_b" " ms")" \
    "$(ratio "$rest_a" "$rest_b")" "<= mpv's" "$(le "$rest_a" "$rest_b")"
  row "  the rest, against mpv's fastest quarter" "$(fmt "$rest_a" " ms")" "$(fmt "$rest_q" " ms")" \
    "$(ratio "$rest_a" "$rest_q")" "<= mpv's (~25 ms)" "$(le "$rest_a" "$rest_q")"
  local black_a
  black_a=$(black_summary "$ours")
  row "  black between clips" "$black_a" "$(black_summary "$theirs")" "" "none in 30 or more" \
    "$([[ $black_a == none* ]] && (( $(wc -l <"$ours") >= min_changes )) && echo met || echo MISSED)"
  local last_a
  last_a=$(last_frame_summary "$ours")
  row "  the clip's last frame shown" "$last_a" "$(last_frame_summary "$theirs")" "" "in every change" \
    "$(awk -v t="$last_a" 'BEGIN {split(t, f, " of "); print (t != "-" && f[1] == f[2]) ? "met" : "MISSED"}')"
  { echo "change $label ours (gap poll rest black last):"; cat "$ours"; echo "mpv:"; cat "$theirs"; } >>"$logs/raw.txt"
}

# ---- CPU and memory while playing ------------------------------------------------------
usage() {  # OUTPUT COMMAND...   appends "cpu xcpu hwm_kb" of one run
  local out=$1
  shift
  "$watch" --settle 3 --cpu "$cpu_seconds" --xserver-pid "$xpid" --timeout 30 --log "$logs/cpu.log" -- "$@" |
    awk '/^cpu_per_s/ {c = $2} /^xserver_cpu_per_s/ {x = $2} /^hwm_kb/ {h = $2} END {if (c != "") print c, x, h}' >>"$out"
}

# The rows of two files of "cpu server_cpu hwm_kb" lines, ours and mpv's: CPU, the display
# server's CPU, peak memory. CELL (a command, echo by default) turns each of our cells into
# what the table shows.
usage_rows() {  # LABEL OURS THEIRS CPU-RATIO-GOAL SERVER-FIGURE [CELL]
  local label=$1 ours=$2 theirs=$3 goal=$4 server=$5 cell=${6:-echo}
  local cpu_a cpu_b x_a x_b mem_a mem_b r limit
  cpu_a=$(column_median "$ours" 1)
  cpu_b=$(column_median "$theirs" 1)
  x_a=$(column_median "$ours" 2)
  x_b=$(column_median "$theirs" 2)
  mem_a=$(column_median "$ours" 3 1024)
  mem_b=$(column_median "$theirs" 3 1024)
  r=$(ratio "$cpu_a" "$cpu_b")
  row "CPU s per s of playback, $label" "$($cell "$(fmt3 "$cpu_a")")" "$(fmt3 "$cpu_b")" "$r" "ratio <= $goal" \
    "$(le "$r" "$goal")"
  row "  $server" "$($cell "$(fmt3 "$x_a")")" "$(fmt3 "$x_b")" "$(ratio "$x_a" "$x_b")" "" ""
  limit=$(awk -v b="$mem_b" 'BEGIN {if (b == "-") print "-"; else print b + 20}')
  row "peak memory (VmHWM), $label" "$($cell "$(fmt "$mem_a" " MB")")" "$(fmt "$mem_b" " MB")" \
    "$(awk -v a="$mem_a" -v b="$mem_b" 'BEGIN {if (a == "-" || b == "-") print "-"; else printf "%+.1f MB", a - b}')" \
    "<= mpv + 20 MB" "$(le "$mem_a" "$limit")"
}

# The row of ours against mpv --vo=x11: the players' processes and the X server together. The
# rows gather in a section of their own, after the large clip's.
x11_row() {  # LABEL OURS THEIRS-X11 GOAL
  local a b r rows=$work/x11-rows
  a=$(awk '{print $1 + $2}' "$2" | median)
  b=$(awk '{print $1 + $2}' "$3" | median)
  r=$(ratio "$a" "$b")
  row "CPU s per s with the X server's, $1" "$(fmt3 "$a")" "$(fmt3 "$b")" "$r" "ratio <= $4" "$(le "$r" "$4")"
  { echo "cpu $1 beside mpv --vo=x11, ours (cpu xcpu hwm_kb):"; cat "$2"; echo "mpv --vo=x11:"; cat "$3"; } >>"$logs/raw.txt"
}

# Also beside mpv --vo=x11 unless X11-GOAL is "-".
cpu_memory() {  # LABEL DISPLAY-MODE CLIP X11-GOAL MPV-EXTRA...
  local label=$1 mode=$2 clip=$3 x11_goal=$4
  shift 4
  local module=$work/cpu-$RANDOM ours=$work/cpu-ours-$RANDOM theirs=$work/cpu-mpv-$RANDOM i
  local theirs_x11=$work/cpu-mpv-x11-$RANDOM
  make_module "$module" "$mode" "$clip"
  : >"$ours"
  : >"$theirs"
  : >"$theirs_x11"
  for ((i = 0; i < cpu_runs; ++i)); do
    usage "$ours" "$module/cinelume" /s
    usage "$theirs" "${mpv_cmd[@]}" "$@" "$clip"
    if [[ $x11_goal != - ]]; then usage "$theirs_x11" "${mpv_x11_cmd[@]}" "$@" "$clip"; fi
  done
  usage_rows "$label" "$ours" "$theirs" 1.0 "the X server's CPU s per s meanwhile"
  { echo "cpu $label ours (cpu xcpu hwm_kb):"; cat "$ours"; echo "mpv:"; cat "$theirs"; } >>"$logs/raw.txt"
  if [[ $x11_goal != - ]]; then x11_row "$label" "$ours" "$theirs_x11" "$x11_goal"; fi
}

# Ours beside mpv --vo=x11 only.
cpu_x11() {  # LABEL DISPLAY-MODE CLIP GOAL MPV-EXTRA...
  local label=$1 mode=$2 clip=$3 goal=$4
  shift 4
  local module=$work/cpu-$RANDOM ours=$work/cpu-ours-$RANDOM theirs=$work/cpu-mpv-x11-$RANDOM i
  make_module "$module" "$mode" "$clip"
  : >"$ours"
  : >"$theirs"
  for ((i = 0; i < cpu_runs; ++i)); do
    usage "$ours" "$module/cinelume" /s
    usage "$theirs" "${mpv_x11_cmd[@]}" "$@" "$clip"
  done
  x11_row "$label" "$ours" "$theirs" "$goal"
}

# ---- The display asleep ----------------------------------------------------------------
# No X server of Debian 12 without a real display has DPMS (Xvfb, Xorg's dummy driver and
# Xephyr have none): the saver's libXext DPMS calls are answered from a file instead, which the
# pixel watcher turns off and on.
asleep() {  # CLIP
  local clip=$1
  local module=$work/asleep-$RANDOM out=$work/asleep-$RANDOM i
  make_module "$module" Window "$clip"
  : >"$out"
  for ((i = 0; i < cpu_runs; ++i)); do
    LD_PRELOAD=$fake_dpms CL_FAKE_DPMS_FILE=$work/power \
      "$watch" --settle 3 --cpu "$cpu_seconds" --xserver-pid "$xpid" --power-file "$work/power" --timeout 60 \
      --log "$logs/asleep.log" -- "$module/cinelume" /s |
      awk '/^cpu_per_s/ {c = $2} /^xserver_cpu_per_s/ {x = $2} /^cpu_off_per_s/ {co = $2}
           /^xserver_cpu_off_per_s/ {xo = $2} /^wake_ms/ {w = $2} END {if (w != "") print c, x, co, xo, w}' >>"$out"
  done
  local on off xon xoff wake r rx
  on=$(column_median "$out" 1)
  xon=$(column_median "$out" 2)
  off=$(column_median "$out" 3)
  xoff=$(column_median "$out" 4)
  wake=$(column_median "$out" 5)
  r=$(ratio "$off" "$on")
  rx=$(ratio "$xoff" "$xon")
  row "CPU s per s, display off (on: $(fmt3 "$on"))" "$(fmt3 "$off")" "" "$r" "<= 0.02 of on" "$(le "$r" 0.02)"
  row "  the X server's, display off (on: $(fmt3 "$xon"))" "$(fmt3 "$xoff")" "" "$rx" "<= 0.02 of on" "$(le "$rx" 0.02)"
  row "display on again to the next new frame" "$(fmt "$wake" " ms")" "" "" "<= a 500 ms poll + 100 ms" \
    "$(le "$wake" 600)"
  { echo "asleep (cpu on, x on, cpu off, x off, wake ms):"; cat "$out"; } >>"$logs/raw.txt"
}

# ---- Wayland ------------------------------------------------------------------------------
# shellcheck source=bench/wayland.sh
. "$top/bench/wayland.sh"

# ---- Programs that print their own rows ------------------------------------------------
program_rows() {  # PROGRAM...
  "$@" 2>>"$logs/programs.log" | grep -E '^(row|error)' | sed 's/^error/row|error/' >>"$rows" || true
}

# ---- The table -------------------------------------------------------------------------
print_table() {
  echo
  echo "Cinelume benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
  machine
  echo
  awk -F'|' '
    $1 == "row" { for (i = 2; i <= 7; ++i) if (length($i) > w[i]) w[i] = length($i); if (w[7] < 6) w[7] = 6 }
    { line[NR] = $0 }
    END {
      h[2] = "Figure"; h[3] = "Cinelume"; h[4] = "mpv"; h[5] = "ratio"; h[6] = "goal"; h[7] = "result"
      for (i = 2; i <= 7; ++i) if (length(h[i]) > w[i]) w[i] = length(h[i])
      fmt = "%-" w[2] "s  %" w[3] "s  %" w[4] "s  %" w[5] "s  %-" w[6] "s  %s\n"
      printf fmt, h[2], h[3], h[4], h[5], h[6], h[7]
      for (n = 1; n <= NR; ++n) {
        split(line[n], f, "|")
        if (f[1] == "section") printf "\n%s\n", f[2]
        else {
          # A row without a goal of its own is a figure beside the rows that have one.
          if (f[6] == "" && f[7] == "") { f[6] = "-"; f[7] = "figure" }
          printf fmt, f[2], f[3], f[4], f[5], f[6], f[7]
        }
      }
    }' "$rows"
  if [[ -n ${BENCH_LOGS:-} ]]; then echo; echo "Raw figures and logs: $logs"; fi
}

cover_rows() {
  cover_time "$clips/start-320.avi"
  grabs_time "cinelume /s, protected" 1 "$clips/start-320.avi" MODULE/cinelume /s
  grabs_time "cinelume /s, no password" 0 "$clips/start-320.avi" MODULE/cinelume /s
  grabs_time "cinelume-lock alone, protected" 1 "$clips/start-320.avi" \
    sh -c 'exec 9<"$0" && exec "$1" --module-dir "$2" --hold-fd 9' MODULE/held.lock MODULE/cinelume-lock MODULE
}

# ---- The run -----------------------------------------------------------------------------
clips=$work/clips
if [[ $part == large ]]; then
  xpid=$(xserver_pid)
  section "A 3840x2160 clip on a 1920x1080 screen, ${cpu_seconds} s after 3 s (median of $cpu_runs runs each)"
  cpu_memory "3840x2160, window mode" Window "$clips/cpu-3840.avi" 1.0
  cpu_memory "3840x2160, full screen" "240 Line Fullscreen" "$clips/cpu-3840.avi" 1.0 --fs
  exit 0
fi
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
if [[ $part == wayland ]]; then
  "$top/bench/make-clips.sh" "$clips"
  change_clips=("$clips/change-red.avi" "$clips/change-lime.avi" "$clips/change-blue.avi" "$clips/change-yellow.avi")
  wayland_rows
  print_table
  exit 0
fi
display_number=${DISPLAY#:}
display_number=${display_number%%.*}
if (( display_number >= 10 )); then
  echo "warning: display $DISPLAY: libmpv takes displays of 10 and above for remote ones (no shared memory)" >&2
fi
xpid=$(xserver_pid)
echo "Making clips..." >&2
"$top/bench/make-clips.sh" "$clips"
change_clips=("$clips/change-red.avi" "$clips/change-lime.avi" "$clips/change-blue.avi" "$clips/change-yellow.avi")
if [[ $part == cover ]]; then
  section "The cover (median of $runs runs each)"
  cover_rows
  print_table
  exit 0
fi

echo "Start-up..." >&2
section "Start-up (median of $runs runs each, pixel at the screen's centre)"
startup "window mode, 320x240" Window "$clips/start-320.avi" --fs
startup "window mode, 1280x720" Window "$clips/start-1280.avi" --fs
startup "full screen, 320x240" "240 Line Fullscreen" "$clips/start-320.avi" --fs
cover_rows
section "The first frame, a 320x240 Cinepak clip ($layout_starts starts each, the whole screen read every 2 ms)"
first_layout "full screen" "240 Line Fullscreen" "$clips/first-cinepak.avi" "$layout_starts"
first_layout "window mode" Window "$clips/first-cinepak.avi" "$layout_starts"

echo "Clip changes..." >&2
section "Clip change, 4 clips of 2 s in list order (medians over all changes of $change_runs or more runs, $min_changes or more changes)"
clip_change "window mode" Window
clip_change "full screen" "240 Line Fullscreen" --fs

echo "CPU and memory..." >&2
section "CPU and memory, ${cpu_seconds} s of playback after 3 s (median of $cpu_runs runs each)"
cpu_memory "320x240" Window "$clips/cpu-320.avi" 1.2
cpu_memory "1280x720" Window "$clips/cpu-1280.avi" 1.2
cpu_x11 "full screen, 320x240" "240 Line Fullscreen" "$clips/cpu-320.avi" 1.5 --fs
cpu_x11 "full screen, 1280x720" "240 Line Fullscreen" "$clips/cpu-1280.avi" 1.5 --fs
echo "A large clip..." >&2
BENCH_LOGS=$logs "$top/scripts/with-xvfb.sh" --screen 1920x1080x24 "$0" --large "$build" "$work"
section "CPU beside ${mpv_x11_cmd[*]}: the players' processes and the X server together (3840x2160 on the 1920x1080 screen)"
cat "$work/x11-rows" >>"$rows"

echo "Wayland..." >&2
wayland_rows

echo "The display asleep..." >&2
section "The display asleep, window mode, 320x240 (${cpu_seconds} s on, then off; median of $cpu_runs runs)"
asleep "$clips/asleep.avi"

echo "Data files and editors..." >&2
section "Playlist files (median of 9 runs)"
program_rows "$build/cl_bench_playlists"
section "Main playlist editor (median of 5 runs, until the window has painted)"
program_rows "$build/cl_bench_editor"
section "Password check"
program_rows "$build/cl_bench_password"
echo "The password prompt..." >&2
section "Password prompt (median of $runs runs)"
prompt_module=$work/prompt
make_module "$prompt_module" Window  # no clip: the stage stays black behind the dialog
sed -i 's/^PW=0$/PW=1/' "$prompt_module/cl.ini"
printf '[PASSWORD]\nPword=SECRET\n' >>"$prompt_module/cl.ini"
program_rows "$build/cl_bench_prompt" --locker "$prompt_module/cinelume" "$runs"
program_rows "$build/cl_bench_prompt" "$build/cinelume-prompt" "$runs"

print_table
