#!/usr/bin/env bash
# Runs deskbench over a scalegen program folder mounted through delayfs, the
# way a program folder on another PC's shared folder behaves: once with the
# kernel's page cache, once with direct I/O (nothing cached).
#
#   bench/delayfs/run_share.sh [PERCENT [DELAY_US]] [-- DESKBENCH ARGS...]
#
# PERCENT defaults to 10, DELAY_US (added to every file system operation) to
# 200. The folder is made under ${TMPDIR:-/tmp} (copied afresh for each way)
# and removed afterwards, the mount point too. BUILD names the build folder (default: build/ beside
# bench/). Needs /dev/fuse and fusermount3 (Debian: fuse3).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD:-$here/../../build}"
percent=10
delay=200
if [ $# -gt 0 ] && [ "$1" != "--" ]; then percent="$1"; shift; fi
if [ $# -gt 0 ] && [ "$1" != "--" ]; then delay="$1"; shift; fi
if [ $# -gt 0 ] && [ "$1" = "--" ]; then shift; fi

fail() { echo "run_share.sh: $*" >&2; exit 1; }

[ -c /dev/fuse ] || fail "no /dev/fuse: FUSE cannot be mounted on this machine (load the fuse module, or give the container the device)"
command -v fusermount3 >/dev/null || fail "fusermount3 is missing (Debian package fuse3; scripts/deps.sh installs it)"
for tool in "$build/benchbin/delayfs" "$build/benchbin/deskbench" "$build/velmo/scalegen"; do
  [ -x "$tool" ] || fail "$tool is not built (cmake --build $build)"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/velmo-share-XXXXXX")"
made="$work/made"
source_dir="$work/folder"
mnt="$work/mnt"
mounted=""
cleanup() {
  if [ -n "$mounted" ]; then fusermount3 -u "$mnt" 2>/dev/null || fusermount3 -uz "$mnt" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cp -r "$build/velmo" "$made"
"$build/velmo/scalegen" "$made" "$percent" 7
mkdir -p "$mnt"

for mode in cached direct; do
  # Each way starts from the same folder: the benchmark's visits and
  # checkouts of the first way do not count in the second.
  rm -rf "$source_dir"
  cp -r "$made" "$source_dir"
  opts=(--delay-us="$delay")
  [ "$mode" = direct ] && opts+=(--direct-io)
  "$build/benchbin/delayfs" "$source_dir" "$mnt" "${opts[@]}" ||
    fail "delayfs could not mount $mnt (is FUSE allowed in this container?)"
  mounted=1
  # The mount answers once the daemon runs.
  for _ in $(seq 50); do [ -e "$mnt/config.dbf" ] && break; sleep 0.1; done
  [ -e "$mnt/config.dbf" ] || fail "the mount at $mnt does not answer"
  echo "== $percent % through delayfs, $mode, ${delay} us per operation"
  "$build/benchbin/deskbench" --folder "$mnt" --label "$mode" "$@"
  fusermount3 -u "$mnt"
  mounted=""
done
