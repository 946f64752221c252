#!/usr/bin/env bash
# The long soak run: the real saver plays very short clips (0.2 s) for CHANGES clip changes
# in each display mode and prints its memory (VmRSS, VmHWM) and open descriptors at the start
# and at the end.
#   soak.sh [CHANGES] [window|fullscreen|both] [--build-dir DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$top/build
args=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build-dir) build_dir=$2; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
[[ ${#args[@]} -gt 0 ]] || args=(2000 both)
cmake -S "$top" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target cl_soak cinelume >/dev/null
exec "$top/scripts/with-xvfb.sh" "$build_dir/cl_soak" "${args[@]}" --max-fd-growth 4
