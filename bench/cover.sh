#!/usr/bin/env bash
# How long the desktop shows when another client unmaps, shapes, reparents or destroys the
# screen lock's cover: the locker (with a video child that draws nothing) in an Xvfb of its
# own, attacked by cl_cover_restore, which prints the median and the longest time per request.
#   bench/cover.sh [BUILD_DIR]   (default build-bench, built with -DCINELUME_BENCH=ON)
# Environment: BENCH_ROUNDS (requests of each kind, default 25).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build-bench}" && pwd)
cmake --build "$build" -j"${BENCH_JOBS:-2}" --target cinelume-lock cl_cover_restore >/dev/null
exec "$top/scripts/with-xvfb.sh" "$build/cl_cover_restore" --rounds "${BENCH_ROUNDS:-25}" -- \
  "$build/cinelume-lock" --no-motion-ends -- /bin/sleep 3600
