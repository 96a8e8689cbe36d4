#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private virtual X server, which picks a free display
# number itself (so that servers started at the same moment never share one) and is stopped
# when the command ends. Exits with the command's status.
set -euo pipefail

display_file=$(mktemp)
# -noreset: by default the server resets when its last client leaves, and refuses whoever
# connects during the reset (a viewer started just as the one before ended).
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3> "$display_file" > /dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2> /dev/null || true; wait "$xvfb_pid" 2> /dev/null || true; rm -f "$display_file"' EXIT

# Ready when a client can connect, within 30 s however busy the machine is.
display=""
for _ in $(seq 300); do
  number=$(tr -d '[:space:]' < "$display_file")
  if [[ -n "$number" ]] && xdpyinfo -display ":$number" > /dev/null 2>&1; then
    display=":$number"
    break
  fi
  kill -0 "$xvfb_pid" 2> /dev/null || break
  sleep 0.1
done
if [[ -z "$display" ]]; then
  echo "with-xvfb.sh: the virtual X server did not start" >&2
  exit 1
fi
export DISPLAY="$display"
"$@"
