#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
cd "$root/build"
"$root/scripts/with-xvfb.sh" ctest --output-on-failure -j"$(nproc)"
"$root/scripts/test-sanitizers.sh"
