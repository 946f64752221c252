#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build directory of their own and runs each
# for a while, starting from the committed corpus (tests/fuzz/corpus/<target>/).
#   fuzz.sh [SECONDS] [--build-dir DIR] [--target ini|playlists|verifier|lock_lines]... [--ci]
# SECONDS is the run time of each target (default 300). New inputs the fuzzer finds go to
# DIR/fuzz-corpus/<target>/, failing inputs to DIR/fuzz-artifacts/; copy a failing input
# into tests/fuzz/corpus/<target>/ once it is mended, so that the unit tests replay it.
# --ci: exit 77 (skipped) when clang or its fuzzer runtime is missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=300
build_dir=$top/build-fuzz
targets=()
ci=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build-dir) build_dir=$2; shift 2 ;;
    --target) targets+=("$2"); shift 2 ;;
    --ci) ci=1; shift ;;
    [0-9]*) seconds=$1; shift ;;
    *) echo "usage: $0 [SECONDS] [--build-dir DIR] [--target NAME]... [--ci]" >&2; exit 2 ;;
  esac
done
[[ ${#targets[@]} -gt 0 ]] || targets=(ini playlists verifier lock_lines)

clang=$(command -v clang++ || true)
if [[ -z "$clang" ]] || ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' |
      "$clang" -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "fuzz: clang++ with libFuzzer is not available" >&2
  [[ $ci -eq 1 ]] && exit 77
  exit 1
fi

cmake -S "$top" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$clang" \
  -DCINELUME_FUZZ=ON -DCINELUME_TESTS=OFF -DCINELUME_SANITIZE=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target cl_fuzz_targets >/dev/null

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
  work=$build_dir/fuzz-corpus/$target
  artifacts=$build_dir/fuzz-artifacts
  mkdir -p "$work" "$artifacts"
  echo "fuzz: $target for ${seconds}s"
  if ! "$build_dir/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
        "$work" "$top/tests/fuzz/corpus/$target" >"$build_dir/fuzz-$target.log" 2>&1; then
    echo "fuzz: $target FAILED; log $build_dir/fuzz-$target.log:" >&2
    grep -E 'property failed|ERROR|SUMMARY|Test unit written|runtime error' "$build_dir/fuzz-$target.log" | head -20 >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build_dir/fuzz-$target.log" |
      sed "s/^/fuzz: $target /"
  fi
done
exit $status
