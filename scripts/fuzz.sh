#!/bin/sh
# Builds the libFuzzer targets of the table store's readers (.cdx, .dbf,
# .fpt) with clang in a build folder of their own and runs each for a
# bounded time, the reference fixtures as seed corpus.
#
#   scripts/fuzz.sh [seconds per target, default 60]
#
# FUZZ_BUILD_DIR (default build-fuzz) and VELMO_SHARED_DIR (default ../shared)
# may be set. Findings land in <build>/fuzz/crash-<reader>-*; the grown
# corpus stays in <build>/fuzz/corpus_<reader> for the next run.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
shared=${VELMO_SHARED_DIR:-$root/../shared}
fixtures=$shared/fixtures/xbase

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMO_BUILD_FUZZ=ON -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
cmake --build "$build" --target fuzz_cdx fuzz_dbf fuzz_fpt

status=0
for reader in cdx dbf fpt; do
  corpus=$build/fuzz/corpus_$reader
  seeds=$build/fuzz/seeds_$reader
  mkdir -p "$corpus" "$seeds"
  for f in "$fixtures"/*."$reader"; do
    [ -f "$f" ] || continue
    # Large files make slow seeds; the small fixtures cover the same layouts.
    [ "$(wc -c <"$f")" -le 300000 ] || continue
    name=$(basename "$f")
    if [ "$reader" = cdx ]; then
      # The first byte picks the variant (changes, key type).
      for mode in 0 1 2 3 6; do
        { printf "\\$(printf %03o "$mode")"; cat "$f"; } >"$seeds/$mode-$name"
      done
    else
      cp "$f" "$seeds/$name"
    fi
  done
  echo "== fuzz_$reader for $seconds s"
  if ! "$build/fuzz/fuzz_$reader" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/fuzz/crash-$reader-" \
      "$corpus" "$seeds"; then
    status=1
  fi
done
exit $status
