#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal build
# (unit, end-to-end), the build users run (started once in a window), the
# AddressSanitizer + UndefinedBehaviorSanitizer build and a short run of the
# fuzz targets. Every build here treats warnings as errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
source "$root/tools/release_options.sh"
"$root/tools/setup.sh"

echo "== build and test: RelWithDebInfo"
"$root/tools/build.sh" "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKST_WERROR=ON
ctest --test-dir "$root/build/test" --output-on-failure --parallel "$jobs"

echo "== build and start: the program as tools/run.sh builds it"
"$root/tools/build.sh" "$root/build/release-check" "${KST_RELEASE_OPTIONS[@]}" -DKST_WERROR=ON
"$root/tests/e2e/window_test.sh" "$root/build/release-check/src/kestrane" "$root/build/test/tests/kst_x11_close"

echo "== build and test: sanitizers"
"$root/tools/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DKST_SANITIZE=ON -DKST_BUILD_BENCH=OFF -DKST_WERROR=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure --parallel "$jobs"

echo "== fuzz: every target, 30 s in all"
"$root/tools/fuzz.sh" all 30
