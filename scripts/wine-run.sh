#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, headless:
#   scripts/wine-run.sh PROGRAM.exe ARGS...
# The Wine prefix is $VELMO_WINEPREFIX (default: a folder of this user under
# /tmp). When it does not exist yet it is made here, once: the first caller
# makes it under a lock while any others wait. No display is used, Wine's
# debug output is off, and the Mono and Gecko installers are never offered.
# Programs run as on a Korean Windows: the ANSI code page is 949.
set -euo pipefail
export WINEPREFIX="${VELMO_WINEPREFIX:-${TMPDIR:-/tmp}/velmo-wine-$(id -u)}"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.velmo-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i 9>&- >/dev/null 2>&1 || true
    wineserver -w 9>&- >/dev/null 2>&1 || true
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-run: could not make the Wine prefix $WINEPREFIX" >&2; exit 1; }
    touch "$WINEPREFIX/.velmo-ready"
  fi
  # One server for the whole run: it stays a minute after its last program.
  # When it is not up yet, Wine's own background programs are started here
  # with no output, so that they never hold the output of the program run
  # below (a pipe read to its end would otherwise stay open as long as they).
  server="server-$(printf '%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))"
  up=no
  for s in /tmp/wine-*/"$server"/socket /tmp/.wine-"$(id -u)"/"$server"/socket; do
    [ -S "$s" ] && up=yes
  done
  wineserver -p60 9>&- >/dev/null 2>&1 </dev/null || true
  [ $up = yes ] || LC_ALL=ko_KR.UTF-8 wineboot 9>&- >/dev/null 2>&1 </dev/null || true
) 9>"$WINEPREFIX.lock"
exec env LC_ALL=ko_KR.UTF-8 wine "$@"
