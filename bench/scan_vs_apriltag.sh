#!/usr/bin/env bash
# Usage: bench/scan_vs_apriltag.sh [N]
# Times the scanner in robust mode against AprilTag 3's command-line tool on the same N scenes
# of the quality harness (default 200): arscan reads each scene as PNG (our markers, colour),
# apriltag the same scene as PGM (its tag36h11 twin, grey). Both run on one thread, AprilTag
# without decimation; its tool corrects up to 1 bit by default. Prints both times and their
# ratio, timed with hyperfine when it is installed, else as one run after a warm-up run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
count=${1:-200}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$root/build/bin/write_bench_scenes" "$dir" "$count"
scan="'$root/build/bin/arscan' --robust '$dir'/*.png > /dev/null"
tag="apriltag -t 1 -q '$dir'/*.pgm > /dev/null"

seconds_of() {
  bash -c "$1"
  local start=$EPOCHREALTIME
  bash -c "$1"
  awk -v start="$start" -v end="$EPOCHREALTIME" 'BEGIN { printf "%.3f", end - start }'
}

if command -v hyperfine > /dev/null; then
  hyperfine --warmup 1 --export-csv "$dir/times.csv" "$scan" "$tag" >&2
  scan_seconds=$(awk -F, 'NR == 2 { print $2 }' "$dir/times.csv")
  tag_seconds=$(awk -F, 'NR == 3 { print $2 }' "$dir/times.csv")
else
  scan_seconds=$(seconds_of "$scan")
  tag_seconds=$(seconds_of "$tag")
fi
awk -v n="$count" -v scan="$scan_seconds" -v tag="$tag_seconds" 'BEGIN {
  printf "arscan --robust: %.3f s for %d scenes (%.2f ms each)\n", scan, n, 1000 * scan / n
  printf "apriltag -t 1:   %.3f s for %d scenes (%.2f ms each)\n", tag, n, 1000 * tag / n
  printf "ratio arscan / apriltag: %.3f\n", scan / tag
}'
