#!/usr/bin/env bash
# The whole benchmark in one command: installs what is missing (scripts/install-deps.sh
# --test), builds build-bench (Release, with the bench programs), then runs every measurement
# in one Xvfb (the Wayland rows on a headless sway of their own) and prints the table with the
# machine's description.
#   bench/run.sh            (BENCH_LOGS=DIR keeps the raw figures and the players' logs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-bench
"$top/scripts/install-deps.sh" --test
echo "Building $build..." >&2
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCINELUME_BENCH=ON -DCINELUME_TESTS=OFF >/dev/null
cmake --build "$build" -j"${BENCH_JOBS:-2}" --target cinelume cinelume-saver cinelume-lock cl_pixel_watch cl_bench_playlists \
  cl_bench_password cl_bench_editor cl_bench_fake_dpms \
  cinelume-prompt cl_bench_prompt >/dev/null
exec "$top/scripts/with-xvfb.sh" "$top/bench/measure.sh" "$build"
