#!/usr/bin/env bash
# Usage: build.sh [build|test]
# Installs what is missing for the given part (see install-deps.sh; default build), then
# configures and builds into build/ (executables in build/bin/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" "${1:-build}"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$root/build" -j"$(nproc)"
