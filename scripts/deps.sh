#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the program need,
# and only those that are missing. Runs as root, or through sudo.
set -euo pipefail

packages=(
  # one package a line, in alphabetical order
  build-essential
  clang
  cmake
  fonts-nanum
  fuse3
  g++-mingw-w64-x86-64-posix
  googletest
  libbenchmark-dev
  libclang-rt-14-dev
  libcurl4-openssl-dev
  libdbd-xbase-perl
  libfuse3-dev
  libgl-dev
  libgmock-dev
  libgtest-dev
  libpq-dev
  ninja-build
  openbox
  pgdbf
  pkg-config
  poppler-utils
  postgresql
  python3
  python3-dbf
  python3-dbfread
  qt6-base-dev
  qt6-base-dev-tools
  qt6-serialport-dev
  qt6-translations-l10n
  wine
  wine64
  x11-utils
  xauth
  xdotool
  xvfb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
