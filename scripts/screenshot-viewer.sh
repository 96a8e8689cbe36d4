#!/usr/bin/env bash
# Usage: screenshot-viewer.sh SECONDS SHOT.png OUTPUT.txt VIEWER [ARGS...]
# Runs the viewer on the current DISPLAY for SECONDS, saves its window as SHOT.png and its
# standard output as OUTPUT.txt, then ends it with Escape and exits with the viewer's status.
set -euo pipefail
seconds=$1 shot=$2 output=$3
shift 3

"$@" > "$output" &
viewer_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --pid "$viewer_pid" --name "OpenGL render" 2> /dev/null | head -1) || true
  [[ -n "$window" ]] && break
  sleep 0.1
done
if [[ -z "$window" ]]; then
  echo "The viewer's window did not appear." >&2
  kill "$viewer_pid" 2> /dev/null || true
  exit 1
fi
sleep "$seconds"
# Without a window manager the window sits one pixel off screen; grabs would lose an edge.
for _ in $(seq 50); do
  xwininfo -id "$window" | grep -q 'Absolute upper-left X:  0$' &&
    xwininfo -id "$window" | grep -q 'Absolute upper-left Y:  0$' && break
  xdotool windowmove "$window" 0 0
  sleep 0.1
done
import -window "$window" "$shot"
xdotool key --window "$window" Escape 2> /dev/null || true
status=0
wait "$viewer_pid" || status=$?
echo "$shot"
exit "$status"
