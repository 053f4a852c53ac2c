#!/usr/bin/env bash
# storebench's phases at N rows, the native build and the Windows build
# (under Wine) one after the other on this machine, side by side:
#   scripts/storebench-pair.sh NATIVE_STOREBENCH WINDOWS_STOREBENCH.exe N [shared]
# Milliseconds per phase; the figures are for reading, nothing is judged.
set -euo pipefail
native="$1" windows="$2" n="$3" mode="${4:-}"
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/velmo-storebench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/native" "$scratch/windows"
"$native" "$scratch/native" "$n" $mode > "$scratch/native.txt"
"$here/wine-run.sh" "$windows" "Z:$scratch/windows" "$n" $mode | tr -d '\r' > "$scratch/windows.txt"
printf '%-10s %10s %10s\n' "phase" "native ms" "wine ms"
paste -d' ' "$scratch/native.txt" "$scratch/windows.txt" | while read -r phase a _ b; do
  printf '%-10s %10s %10s\n' "$phase" "$a" "$b"
done
[ -s "$scratch/native.txt" ] && [ "$(wc -l < "$scratch/native.txt")" = "$(wc -l < "$scratch/windows.txt")" ]
