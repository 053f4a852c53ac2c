#!/usr/bin/env bash
# The Windows build without Qt (cmake/mingw-w64-x86_64.cmake) in build-win/,
# and its tests under Wine, headless, as ordinary ctest entries. The Wine
# prefix is made once for the run in a scratch folder and removed at the end.
# Needs the native build first (the tests read its hancode table, and the
# storebench entry runs its storebench beside the Windows one).
#   scripts/windows-test.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-win/CMakeCache.txt ]; then
  cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
fi
cmake --build build-win --parallel "$(nproc)"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/velmo-wine.XXXXXX")"
export VELMO_WINEPREFIX="$scratch/prefix"
finish() {
  WINEPREFIX="$VELMO_WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"  # the prefix and its lock file are inside
}
trap finish EXIT
# Wine's first start in the fresh prefix, once, before ctest lists the tests.
scripts/wine-run.sh cmd /c exit >/dev/null 2>&1
cd build-win
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 "$@"
