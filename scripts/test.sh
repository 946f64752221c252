#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite. Display tests run under
# Xvfb servers of their own. With --sanitize the suite runs on an ASan/UBSan build in
# build-sanitize/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --test

build_dir=$top/build
cmake_args=()
if [[ "${1:-}" == "--sanitize" ]]; then
  build_dir=$top/build-sanitize
  cmake_args+=(-DCINELUME_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
"$top/scripts/build.sh" "$build_dir" "${cmake_args[@]}"
cd "$build_dir"
ctest --output-on-failure -j"$(( $(nproc) > 8 ? 8 : $(nproc) ))"
