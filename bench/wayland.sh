# The Wayland rows of the benchmark, sourced by measure.sh (it uses its row, median, fmt and
# make_module, usage_rows): cinelume and `mpv --vo=wlshm` on a headless sway with one 1280x720 output
# (pixman renderer), the pixel at the output's centre read from outside with grim. A read costs
# about 10 ms (grim starts, copies the pixel, writes it), so these figures are that much
# coarser than the X ones. sway refuses root: when the benchmark runs as root, sway and the
# players run as nobody. A build that does not show on Wayland gets "n/a" in its cells.

wl_mpv_cmd=(mpv --no-config --vo=wlshm)
wl_na="n/a (no Wayland path on this build)"
wl_user=()
wl_env=()   # env -i and the session's environment, once sway is up

wl_start() {
  wl_dir=$(mktemp -d /tmp/cl-wl.XXXXXX)
  if (( $(id -u) == 0 )); then
    chown 65534:65534 "$wl_dir"
    wl_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    # The players read their module directories and clips as that user.
    chmod o+rx "$work" "$clips"
  fi
  chmod 700 "$wl_dir"
  trap 'wl_stop; rm -rf "$work"' EXIT
  printf 'xwayland disable\noutput HEADLESS-1 resolution 1280x720 position 0 0\n' >"$wl_dir/sway.conf"
  chmod 644 "$wl_dir/sway.conf"
  env -i HOME="$wl_dir" XDG_RUNTIME_DIR="$wl_dir" PATH=/usr/bin:/bin WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 "${wl_user[@]}" sway -c "$wl_dir/sway.conf" >"$logs/sway.log" 2>&1 &
  wl_sway=$!
  local i display
  for ((i = 0; i < 400; ++i)); do
    display=$(cd "$wl_dir" && ls -1 wayland-* 2>/dev/null | grep -v '\.lock$' | head -1) || true
    wl_env=(env -i HOME="$wl_dir" XDG_RUNTIME_DIR="$wl_dir" WAYLAND_DISPLAY="$display" QT_QPA_PLATFORM=wayland
            XDG_SESSION_TYPE=wayland PATH=/usr/bin:/bin LANG=C.UTF-8 "${wl_user[@]}")
    [[ -n $display ]] && "${wl_env[@]}" grim -g "0,0 1x1" - >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "sway did not come up (see $logs/sway.log)" >&2
  return 1
}

wl_stop() {
  [[ -n ${wl_sway:-} ]] && wl_end "$wl_sway"
  wl_sway=
  rm -rf "$wl_dir"
}

# A program in the session runs as "${wl_env[@]}" PROGRAM...: env and setpriv exec it, so that
# a program started in the background has the pid that $! gives.

wl_module() {  # DIR DISPLAY-MODE CLIP...   a module directory the session's user may use
  make_module "$@"
  if (( $(id -u) == 0 )); then chown -R 65534:65534 "$1"; fi
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# The colour at the output's centre: red, lime, blue, yellow, white, black or other.
wl_colour() {
  "${wl_env[@]}" grim -t ppm -g "640,360 1x1" - 2>/dev/null | tail -c 3 | od -An -tu1 |
    awk '{
      n = split("red 255 0 0|lime 0 255 0|blue 0 0 255|yellow 255 255 0|white 255 255 255|black 0 0 0", c, "|")
      for (i = 1; i <= n; ++i) {
        split(c[i], v, " ")
        if ((v[2] - $1) ^ 2 <= 2304 && (v[3] - $2) ^ 2 <= 2304 && (v[4] - $3) ^ 2 <= 2304) { print v[1]; exit }
      }
      print "other"
    }'
}

wl_end() {  # PID   SIGTERM, then SIGKILL after 5 s
  local i
  kill "$1" 2>/dev/null || true
  for ((i = 0; i < 50; ++i)); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# ms from the start of the command to red at the centre; nothing when it never shows.
wl_first_frame() {  # LOG COMMAND...
  local log=$1
  shift
  local t0 pid shown=
  # The run before may still show: a figure starts from a screen without the clip on it.
  t0=$(now_ms)
  while (( $(now_ms) - t0 < 5000 )) && [[ $(wl_colour) == red ]]; do :; done
  t0=$(now_ms)
  "${wl_env[@]}" "$@" >"$log" 2>&1 &
  pid=$!
  while (( $(now_ms) - t0 < 20000 )) && kill -0 "$pid" 2>/dev/null; do
    if [[ $(wl_colour) == red ]]; then shown=$(( $(now_ms) - t0 )); break; fi
  done
  wl_end "$pid"
  echo "$shown"
}

wl_startup() {  # LABEL DISPLAY-MODE CLIP MPV-EXTRA...
  local label=$1 mode=$2 clip=$3
  shift 3
  local module=$work/wl-start-$RANDOM ours=() theirs=() i
  wl_module "$module" "$mode" "$clip"
  # One run of each first, not counted; a build whose first run shows nothing is not run again.
  if (( wl_shows )) && [[ -z $(wl_first_frame "$logs/wl-startup-warm.log" "$module/cinelume" /s) ]]; then
    wl_shows=0
  fi
  wl_first_frame "$logs/wl-startup-warm-mpv.log" "${wl_mpv_cmd[@]}" "$@" "$clip" >/dev/null
  for ((i = 0; i < runs; ++i)); do
    if (( wl_shows )); then ours+=("$(wl_first_frame "$logs/wl-startup-$i.log" "$module/cinelume" /s)"); fi
    theirs+=("$(wl_first_frame "$logs/wl-startup-mpv-$i.log" "${wl_mpv_cmd[@]}" "$@" "$clip")")
  done
  local a b r
  a=$(printf '%s\n' "${ours[@]}" | awk NF | median)
  b=$(printf '%s\n' "${theirs[@]}" | awk NF | median)
  r=$(ratio "$a" "$b")
  row "Wayland start-up to first frame, $label" "$(wl_ours "$(fmt "$a" " ms")")" "$(fmt "$b" " ms")" "$r" \
    "ratio <= 0.9" "$(le "$r" 0.9)"
  echo "wayland startup $label ours: ${ours[*]} mpv: ${theirs[*]}" >>"$logs/raw.txt"
}

wl_ours() {  # CELL   ours, or why there is none
  if (( wl_shows )); then echo "$1"; else echo "$wl_na"; fi
}

# "GAP BLACK" for each clip change seen in a trace of "MS COLOUR" lines: the clip's end (one
# frame after its white last frame first shows) to the next clip's first frame, and the time
# the centre was black between.
wl_changes() {  # TRACE
  awk '
    function palette(c) { return c == "red" || c == "lime" || c == "blue" || c == "yellow" }
    {
      if (palette($2)) {
        if (marked && $2 != clip) { printf "%d %d\n", $1 - (mark + 40), black }
        if (!marked || $2 != clip) { clip = $2; marked = 0; black = 0 }
      } else if ($2 == "white" && clip != "" && !marked) { marked = 1; mark = $1 }
      if (marked && last == "black") black += $1 - lastt
      last = $2; lastt = $1
    }' "$1"
}

wl_trace() {  # OUTPUT SECONDS COMMAND...   appends the changes of one run
  local out=$1 seconds=$2
  shift 2
  local trace=$work/wl-trace-$RANDOM t0 pid
  : >"$trace"
  t0=$(now_ms)
  "${wl_env[@]}" "$@" >"$logs/wl-change.log" 2>&1 &
  pid=$!
  while (( $(now_ms) - t0 < seconds * 1000 )) && kill -0 "$pid" 2>/dev/null; do
    echo "$(now_ms) $(wl_colour)" >>"$trace"
  done
  wl_end "$pid"
  wl_changes "$trace" >>"$out"
}

wl_clip_change() {  # LABEL DISPLAY-MODE MPV-EXTRA...
  local label=$1 mode=$2
  shift 2
  local module=$work/wl-change-$RANDOM ours=$work/wl-change-ours-$RANDOM theirs=$work/wl-change-mpv-$RANDOM i
  wl_module "$module" "$mode" "${change_clips[@]}"
  : >"$ours"
  : >"$theirs"
  for ((i = 0; i < change_runs_mpv; ++i)); do
    if (( wl_shows )); then wl_trace "$ours" 14 "$module/cinelume" /s; fi
    wl_trace "$theirs" 9 "${wl_mpv_cmd[@]}" "$@" "${change_clips[@]}"
  done
  local a b
  a=$(awk '{print $1}' "$ours" | median)
  b=$(awk '{print $1}' "$theirs" | median)
  row "Wayland clip change, $label: clip end to next first frame" "$(wl_ours "$(fmt "$a" " ms")")" \
    "$(fmt "$b" " ms")" "$(ratio "$a" "$b")" "" ""
  local summary='{n++; if ($2 > 0) {k++; if ($2 > m) m = $2}} END {if (n == 0) print "-"; else if (k == 0) printf "none in %d\n", n; else printf "%d of %d, up to %d ms\n", k, n, m}'
  row "  black between clips" "$(wl_ours "$(awk "$summary" "$ours")")" "$(awk "$summary" "$theirs")" "" "none" ""
  { echo "wayland change $label ours (gap black):"; cat "$ours"; echo "mpv:"; cat "$theirs"; } >>"$logs/raw.txt"
}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }  # PID: CPU time in clock ticks

wl_usage() {  # OUTPUT COMMAND...   appends "cpu sway_cpu hwm_kb" of one run
  local out=$1
  shift
  local pid hz a0 s0 a1 s1 hwm
  hz=$(getconf CLK_TCK)
  "${wl_env[@]}" "$@" >"$logs/wl-cpu.log" 2>&1 &
  pid=$!
  sleep 3
  a0=$(ticks "$pid")
  s0=$(ticks "$wl_sway")
  sleep "$cpu_seconds"
  a1=$(ticks "$pid")
  s1=$(ticks "$wl_sway")
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null)
  kill -0 "$pid" 2>/dev/null && [[ -n $hwm ]] &&
    awk -v a="$((a1 - a0))" -v s="$((s1 - s0))" -v hz="$hz" -v t="$cpu_seconds" -v h="$hwm" \
      'BEGIN {printf "%.3f %.3f %d\n", a / hz / t, s / hz / t, h}' >>"$out"
  wl_end "$pid"
}

wl_cpu_memory() {  # LABEL DISPLAY-MODE CLIP MPV-EXTRA...
  local label=$1 mode=$2 clip=$3
  shift 3
  local module=$work/wl-cpu-$RANDOM ours=$work/wl-cpu-ours-$RANDOM theirs=$work/wl-cpu-mpv-$RANDOM i
  wl_module "$module" "$mode" "$clip"
  : >"$ours"
  : >"$theirs"
  for ((i = 0; i < cpu_runs; ++i)); do
    if (( wl_shows )); then wl_usage "$ours" "$module/cinelume" /s; fi
    wl_usage "$theirs" "${wl_mpv_cmd[@]}" "$@" "$clip"
  done
  usage_rows "$label" "$ours" "$theirs" 1.3 "sway's CPU s per s meanwhile" wl_ours
  { echo "wayland cpu $label ours (cpu sway_cpu hwm_kb):"; cat "$ours"; echo "mpv:"; cat "$theirs"; } >>"$logs/raw.txt"
}

wayland_rows() {
  if ! command -v sway >/dev/null || ! command -v grim >/dev/null; then
    section "Wayland: sway or grim is not installed (scripts/install-deps.sh --test)"
    return 0
  fi
  wl_start || { section "Wayland: headless sway did not start"; return 0; }
  wl_shows=1
  section "Wayland: headless sway, one 1280x720 output (pixman), beside ${wl_mpv_cmd[*]}; the centre read with grim"
  wl_startup "window mode, 320x240" Window "$clips/start-320.avi" --fs
  wl_startup "full screen, 320x240" "240 Line Fullscreen" "$clips/start-320.avi" --fs
  wl_clip_change "window mode" Window
  wl_cpu_memory "Wayland, 1280x720, window mode" Window "$clips/cpu-1280.avi"
  wl_stop
}
