#!/usr/bin/env bash
# Usage: bench/viewer_record_rate.sh [OTHER_BUILD [RUNS]]
# Frames per second of the built viewer recording a 300-frame 1280x720 clip with four markers
# (arviewer --record out.avi clip.avi), wall clock from start to end, median of RUNS (default
# 5). With OTHER_BUILD (a build directory of another version, e.g. main's), that viewer records
# the same clip in the same run, alternating with this one, and the two recordings are compared
# byte for byte.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
other=${1:-}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 300 frames: ten seconds of video, long enough that start-up is a small part of the time.
frames=300
"$root/build/bin/make_demo_video" --frames "$frames" "$work/clip.avi" "$work/truth.txt" > /dev/null

# Seconds one recording takes; the recording goes to $work/NAME.avi.
record_seconds() {
  local build=$1 name=$2
  local start end
  start=$(date +%s.%N)
  (cd "$build/data" && exec "$build/bin/arviewer" --record "$work/$name.avi" "$work/clip.avi") \
    > /dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

median_fps() {
  sort -n | awk -v n="$frames" '{ t[NR] = $1 } END { printf "%.1f", n / t[int((NR + 1) / 2)] }'
}

measure() {
  local this="" that=""
  for _ in $(seq "$runs"); do
    this+="$(record_seconds "$root/build" this)"$'\n'
    [[ -n "$other" ]] && that+="$(record_seconds "$other" other)"$'\n'
  done
  local fps
  fps=$(printf '%s' "$this" | median_fps)
  printf '%-12s %6s frames per second (median of %d)\n' "this build" "$fps" "$runs"
  [[ -z "$other" ]] && return
  local other_fps
  other_fps=$(printf '%s' "$that" | median_fps)
  printf '%-12s %6s frames per second (median of %d)\n' "other build" "$other_fps" "$runs"
  awk -v a="$fps" -v b="$other_fps" 'BEGIN { printf "ratio        %6.2f\n", a / b }'
  if cmp -s "$work/this.avi" "$work/other.avi"; then
    echo "recordings   identical byte for byte"
  else
    echo "recordings   DIFFER"
  fi
}

export -f measure record_seconds median_fps
export root other runs work frames
"$root/scripts/with-xvfb.sh" bash -c measure
