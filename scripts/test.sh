#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite, then the sanitizer suite and the
# fuzz targets briefly (test-sanitizers.sh). Tests that open a window start a virtual X server
# of their own, so the suite runs without a display and never touches the user's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" test
cd "$root/build"
env -u DISPLAY ctest --output-on-failure -j"$(nproc)"
"$root/scripts/test-sanitizers.sh"
