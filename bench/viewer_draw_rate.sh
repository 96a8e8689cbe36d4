#!/usr/bin/env bash
# Usage: bench/viewer_draw_rate.sh [BEFORE_BUILD_DIR] [SECONDS]
# Passes per second of the built viewer (--pose, its 640x360 window, under Xvfb and Mesa's
# software renderer) on still clips of 1, 4 and 16 markers, so one model on each: how drawing
# scales with the models on screen. With BEFORE_BUILD_DIR (another build of the viewer, e.g.
# of main), that viewer runs on the same clips in the same run, before this build's; each
# viewer reads its shaders and model from its own build's data directory.
# The clip plays with --loop as fast as the viewer goes; a pass prints one "markerCenter" line
# per model, so the lines written over SECONDS (default 6, after 2 of start-up) count passes.
# With EXTRA_OPTIONS (e.g. EXTRA_OPTIONS=--hud), this build's viewer runs each clip once more
# with those options added, right after its plain run: what they cost.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
before=${1:-}
extra=${EXTRA_OPTIONS:-}
seconds=${2:-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Enough frames that reading a frame costs what it does in a real clip, not a cached one.
clip_frames=90
for n in 1 4 16; do
  "$root/build/bin/write_marker_grid_clip" "$n" "$clip_frames" "$work/grid$n.avi"
done

lines() { wc -l < "$1"; }

measure() {
  local label=$1 build=$2 n=$3 out="$work/out.txt"
  # Options are words: unquoted on purpose.
  # shellcheck disable=SC2086
  (cd "$build/data" && exec stdbuf -oL "$build/bin/arviewer" --pose --loop ${4:-} "$work/grid$n.avi") \
    > "$out" &
  local pid=$!
  sleep 2
  local start
  start=$(lines "$out")
  sleep "$seconds"
  local end
  end=$(lines "$out")
  kill "$pid"
  wait "$pid" 2> /dev/null || true
  awk -v s="$start" -v e="$end" -v t="$seconds" -v n="$n" -v l="$label" \
    'BEGIN { printf "%-8s %2d models  %6.1f passes/s\n", l, n, (e - s) / n / t }'
}

run_all() {
  for n in 1 4 16; do
    if [ -n "$before" ]; then measure before "$before" "$n"; fi
    measure after "$root/build" "$n"
    if [ -n "$extra" ]; then measure "$extra" "$root/build" "$n" "$extra"; fi
  done
}

export -f measure lines run_all
export root work seconds before extra
"$root/scripts/with-xvfb.sh" bash -c run_all
