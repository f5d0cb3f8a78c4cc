#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/release_options.sh"
"$root/tools/setup.sh"
"$root/tools/build.sh" "$root/build/release" "${KST_RELEASE_OPTIONS[@]}"
exec "$root/build/release/src/kestrane"
