#!/usr/bin/env bash
# Runs a command under an X server of its own (Xvfb), so that display tests can run side by
# side without seeing each other's windows, grabs or input.
#   with-xvfb.sh [--screen WxHxD] [--dpi N] [--xinerama WxH+X+Y,...] COMMAND [ARGS...]
set -euo pipefail
screen=1280x800x24
dpi=96
while [[ $# -gt 0 ]]; do
  case "$1" in
    --screen) screen=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    *) break ;;
  esac
done
[[ $# -gt 0 ]] || { echo "usage: $0 [--screen WxHxD] [--dpi N] COMMAND..." >&2; exit 2; }

fifo=$(mktemp -u)
mkfifo "$fifo"
exec 3<>"$fifo"
rm -f "$fifo"
# -displayfd picks a free display number; low numbers keep libmpv on shared memory.
Xvfb -displayfd 3 -screen 0 "$screen" -dpi "$dpi" -nolisten tcp -noreset +extension GLX >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true' EXIT
if ! read -r -t 20 display <&3; then
  echo "with-xvfb: Xvfb did not start" >&2
  exit 1
fi
exec 3<&-
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
