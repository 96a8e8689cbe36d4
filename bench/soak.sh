#!/usr/bin/env bash
# Usage: bench/soak.sh [SECONDS] [SAMPLE_SECONDS]
# Runs the built viewer under a virtual X server for SECONDS (default 1800) on the demo clip
# played over and over (--loop), with a picture pasted over every marker, and samples its
# resident memory every SAMPLE_SECONDS (default 10). Prints the memory after the first minute,
# at the end and at its peak, and how far the end lies from the first minute's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$root/build/bin"
seconds=${1:-1800}
sample=${2:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/make_demo_video" --frames 120 "$work/clip.avi" "$work/truth.txt" > /dev/null
convert -size 512x512 gradient:'#ffd040-#4060ff' "$work/picture.png"

soak() {
  (cd "$root/build/data" && exec "$bin/arviewer" --loop "$work/clip.avi" "$work/picture.png") \
    > /dev/null &
  local pid=$! elapsed=0 first="" rss peak=0
  while (( elapsed < seconds )); do
    sleep "$sample"
    elapsed=$(( elapsed + sample ))
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    (( rss > peak )) && peak=$rss
    [[ -z "$first" && $elapsed -ge 60 ]] && first=$rss
    echo "$elapsed s: $(( rss / 1024 )) MB"
  done
  kill "$pid"
  wait "$pid" 2> /dev/null || true
  first=${first:-$rss}
  awk -v f="$first" -v e="$rss" -v p="$peak" 'BEGIN {
    printf "after the first minute %.1f MB, at the end %.1f MB (%+.2f %%), peak %.1f MB\n",
           f / 1024, e / 1024, 100 * (e - f) / f, p / 1024 }'
}

export -f soak
export root bin work seconds sample
"$root/scripts/with-xvfb.sh" bash -c soak
