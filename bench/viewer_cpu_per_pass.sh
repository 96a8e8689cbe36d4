#!/usr/bin/env bash
# Usage: bench/viewer_cpu_per_pass.sh [SECONDS]
# CPU time (user + system) per pass of the built viewer on a 1280x720 clip with four markers,
# with the image library's worker threads (one per core, as the library does by default) and
# with all per-frame work on the viewer's own thread (the viewer's default), in one run. The
# clip plays with --realtime at 30 frames per second, so that the passes in a time window are
# known; CPU time comes from /proc over SECONDS (default 8) after a second of start-up.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$root/build/bin"
seconds=${1:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=$(( (seconds + 3) * 30 ))
"$bin/make_demo_video" --frames "$frames" "$work/clip.avi" "$work/truth.txt" > /dev/null

# CPU seconds used so far by a process: user and system clock ticks from its stat line.
cpu_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f", ($14 + $15) / hz }' "/proc/$1/stat"
}

measure() {
  local threads=$1
  (cd "$root/build/data" && exec "$bin/arviewer" --realtime --threads "$threads" "$work/clip.avi") \
    > /dev/null &
  local pid=$!
  sleep 1
  local start
  start=$(cpu_seconds "$pid")
  sleep "$seconds"
  local end
  end=$(cpu_seconds "$pid")
  kill "$pid"
  wait "$pid" 2> /dev/null || true
  awk -v s="$start" -v e="$end" -v t="$seconds" -v n="$threads" \
    'BEGIN { printf "%-28s %6.2f ms CPU per pass (%.2f s over %d passes)\n",
             (n == 0 ? "own thread only (default)" : "library threads: " n), 1000 * (e - s) / (30 * t),
             e - s, 30 * t }'
}

export -f measure cpu_seconds
export root bin work seconds
"$root/scripts/with-xvfb.sh" bash -c "measure $(nproc); measure 0"
