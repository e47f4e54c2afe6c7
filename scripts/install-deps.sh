#!/usr/bin/env bash
# Installs the Debian packages that building and testing Halcyra use.
# Quick when everything is already there.
set -euo pipefail
packages=(
  cmake ninja-build g++ python3 openssl
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix
  wine64 xvfb xauth fonts-wqy-microhei
  glslang-tools spirv-tools mesa-vulkan-drivers libvulkan-dev
  debootstrap
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
