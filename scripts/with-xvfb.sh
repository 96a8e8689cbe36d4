#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private virtual X server, which picks a free display
# number itself (so that servers started at the same moment never share one) and is stopped
# when the command ends. Exits with the command's status.
set -euo pipefail

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$display_file" > /dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2> /dev/null || true; wait "$xvfb_pid" 2> /dev/null || true; rm -f "$display_file"' EXIT

for _ in $(seq 100); do
  [[ -s "$display_file" ]] && break
  sleep 0.1
done
display_number=$(tr -d '[:space:]' < "$display_file")
if [[ -z "$display_number" ]]; then
  echo "with-xvfb.sh: the virtual X server did not start" >&2
  exit 1
fi
export DISPLAY=":${display_number}"
"$@"
