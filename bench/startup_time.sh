#!/usr/bin/env bash
# Usage: bench/startup_time.sh [RUNS] [BIN_DIR]
# Start-up of the installed or built programs: `PROGRAM --help`, RUNS times each (default 50),
# without a display. For each program, the median and the fastest run in milliseconds, the
# shared libraries it loads (ldd), and the cycles its dynamic loader spent on a run
# (LD_DEBUG=statistics). BIN_DIR defaults to build/bin.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=${1:-50}
bin=${2:-$root/build/bin}

# Milliseconds of each of RUNS runs of PROGRAM --help, one a line.
run_times() {
  local program=$1 i start end
  for ((i = 0; i < runs; ++i)); do
    start=$(date +%s%N)
    env -u DISPLAY "$program" --help > /dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
  done
}

printf '%-12s %10s %10s %10s %16s\n' program median_ms fastest_ms libraries loader_cycles
for name in arscan armarker arcalibrate arviewer; do
  program=$bin/$name
  [[ -x $program ]] || { echo "startup_time: no $program" >&2; exit 1; }
  times=$(run_times "$program" | sort -n)
  median=$(sed -n "$(((runs + 1) / 2))p" <<< "$times")
  fastest=$(head -1 <<< "$times")
  libraries=$(ldd "$program" | wc -l)
  cycles=$(env -u DISPLAY LD_DEBUG=statistics "$program" --help 2>&1 > /dev/null |
    sed -n 's/.*total startup time in dynamic loader: *\([0-9]*\) cycles.*/\1/p' | head -1)
  awk -v name="$name" -v median="$median" -v fastest="$fastest" -v libraries="$libraries" \
    -v cycles="$cycles" 'BEGIN { printf "%-12s %10.1f %10.1f %10d %16s\n", name,
      median / 1000, fastest / 1000, libraries, cycles }'
done
