#!/usr/bin/env bash
# Places ONNX Runtime 1.22.0 (the official Linux x86-64 CPU library) in
# third_party/onnxruntime/lib/, taken from the npm package onnxruntime-node,
# whose tarball is checked against its published integrity hash before it is
# unpacked. Nothing else is downloaded. Safe to run again: a library that is
# already in place and has the expected SHA-256 is left alone.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
PACKAGE=onnxruntime-node@1.22.0
TARBALL=onnxruntime-node-1.22.0.tgz
INTEGRITY=sha512-QaAqr7PFekrmEsmu1rpw7OxJYyG+iACjNHoNtQIVt9Oh7st8WDPIIUe6KhF9l35HVJTJd9CV1rePoPmKhSV26g==
TARBALL_SHA256=8007ce525b5b185b77d2b4103d3ec147ecef6d861eb14726d0bdda5e2947dbd7
MEMBER=package/bin/napi-v6/linux/x64/libonnxruntime.so.1
LIBRARY_SHA256=08cf3bf4218f0e816c2a534e960d85221274cb319569bdf1136b29da7065b015
dest_dir="$root/third_party/onnxruntime/lib"
dest="$dest_dir/libonnxruntime.so.1"

sha256_of() { sha256sum "$1" | cut -d' ' -f1; }

if [ -f "$dest" ] && [ "$(sha256_of "$dest")" = "$LIBRARY_SHA256" ]; then
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
  echo "Installing: npm"
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "Fetching $PACKAGE (the ONNX Runtime library) from the npm registry"
# npm's errors go to the standard error; only the tarball's name on the
# standard output is dropped.
if ! (cd "$work" && npm pack "$PACKAGE" --loglevel=error >/dev/null); then
  echo "error: npm could not fetch $PACKAGE (the ONNX Runtime library); see npm's message above" >&2
  exit 1
fi
tgz="$work/$TARBALL"

# npm's integrity is "sha512-" followed by the base64 digest; compare it as hex.
want_sha512=$(printf '%s' "${INTEGRITY#sha512-}" | base64 -d | od -An -v -tx1 | tr -d ' \n')
got_sha512=$(sha512sum "$tgz" | cut -d' ' -f1)
if [ "$got_sha512" != "$want_sha512" ] || [ "$(sha256_of "$tgz")" != "$TARBALL_SHA256" ]; then
  echo "error: $TARBALL does not match its published integrity hash; not using it" >&2
  exit 1
fi

tar -xzf "$tgz" -C "$work" "$MEMBER"
if [ "$(sha256_of "$work/$MEMBER")" != "$LIBRARY_SHA256" ]; then
  echo "error: $MEMBER has an unexpected SHA-256; not using it" >&2
  exit 1
fi
mkdir -p "$dest_dir"
install -m 0644 "$work/$MEMBER" "$dest.tmp"
mv -f "$dest.tmp" "$dest"
echo "ONNX Runtime placed in $dest"
