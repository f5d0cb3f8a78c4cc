#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs one of them,
# or all of them one after the other: fuzz.sh TARGET [SECONDS] (default 600;
# with "all" the seconds are shared out evenly). The targets:
#   experiment_json  the experiment file's reader
#   store            the reader of the store file (object notation)
#   decode_png, decode_jpeg, decode_tiff
#                    decoding an image file into its grey working copy
# New inputs go to build/fuzz/corpus/TARGET; the seeds (fuzz/corpus,
# tests/data) are only read. A crash, a leak, a hang (10 s for one input) or a
# sanitizer report fails the run and leaves the input in build/fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
targets=(experiment_json store decode_png decode_jpeg decode_tiff)

usage() {
  echo "usage: fuzz.sh TARGET|all [SECONDS]; targets: ${targets[*]}" >&2
  exit 2
}
[ $# -ge 1 ] || usage
target=$1
seconds=${2:-600}

if [ "$target" = all ]; then
  each=$((seconds / ${#targets[@]}))
  [ "$each" -ge 1 ] || each=1
  for t in "${targets[@]}"; do "$0" "$t" "$each"; done
  exit 0
fi

options=()
case $target in
  experiment_json)
    seeds="$root/fuzz/corpus/experiment_json"
    options=(-dict="$root/fuzz/experiment_json.dict")
    ;;
  store) seeds="$root/tests/data/store" ;;
  decode_png) seeds="$root/tests/data/images/png" ;;
  decode_jpeg) seeds="$root/tests/data/images/jpeg" ;;
  decode_tiff) seeds="$root/tests/data/images/tiff" ;;
  *) usage ;;
esac

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKST_FUZZ=ON -DKST_BUILD_BENCH=OFF -DKST_WERROR=ON >/dev/null
cmake --build "$build" --target "kst_fuzz_$target"

corpus="$build/corpus/$target"
mkdir -p "$corpus"
echo "== fuzz: $target, $seconds s"
"$build/fuzz/kst_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "${options[@]}" -artifact_prefix="$build/" "$corpus" "$seeds"
