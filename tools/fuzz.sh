#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs the
# experiment-file reader's target: fuzz.sh [seconds] (default 600). New inputs
# go to build/fuzz/corpus; the seeds in fuzz/corpus are only read. A crash, a
# leak, a hang (10 s for one input) or a sanitizer report fails the run and
# leaves the input in build/fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build="$root/build/fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKST_FUZZ=ON -DKST_BUILD_BENCH=OFF -DKST_WERROR=ON >/dev/null
cmake --build "$build" --target kst_fuzz_experiment_json

corpus="$build/corpus/experiment_json"
mkdir -p "$corpus"
"$build/fuzz/kst_fuzz_experiment_json" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -dict="$root/fuzz/experiment_json.dict" -artifact_prefix="$build/" \
  "$corpus" "$root/fuzz/corpus/experiment_json"
