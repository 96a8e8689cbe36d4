#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private virtual X server, started on a free display
# number and stopped when the command ends. Exits with the command's status.
set -euo pipefail

display_number=99
while [[ -e /tmp/.X${display_number}-lock || -e /tmp/.X11-unix/X${display_number} ]]; do
  display_number=$((display_number + 1))
done

Xvfb ":${display_number}" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2> /dev/null || true; wait "$xvfb_pid" 2> /dev/null || true' EXIT

export DISPLAY=":${display_number}"
for _ in $(seq 100); do
  xdpyinfo > /dev/null 2>&1 && break
  sleep 0.1
done
"$@"
