#!/usr/bin/env bash
# Installs, without questions and only when missing, every Debian package the
# build, the program and the tests use. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libglfw3-dev libgl-dev libimgui-dev libstb-dev
  libpng-dev libturbojpeg0-dev libtiff-dev zlib1g-dev
  libspdlog-dev libfmt-dev
  libutf8proc-dev
  libgtk-3-dev xdg-utils
  fonts-dejavu-core fonts-symbola
  xvfb xdotool imagemagick x11-utils libx11-dev
  python3-numpy python3-pil
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

"$(dirname "$0")/setup_onnxruntime.sh"
