#!/usr/bin/env bash
# Usage: bench/scan_jobs.sh [N [REPEATS [BEFORE_ARSCAN]]]
# Throughput of arscan --jobs over N 1280x720 PNG pictures (default 400; the demo clip's frames,
# made once into DIR, /tmp/arviewer-bench-jobs by default or $BENCH_JOBS_DIR): with 1, 2, 4 and
# 8 threads in one process, and as 8 processes of one thread each over an eighth of the
# pictures each (xargs -P 8); with BEFORE_ARSCAN, another build's arscan in one process beside
# them. Prints the median wall time of REPEATS runs (default 3), that run's processor time
# (user and system) and the cores it kept busy on average (processor time over wall time: on
# a shared machine, fewer than the threads when others take the rest), pictures per second
# and the ratio to one thread's throughput times the threads (1.0 is linear; for BEFORE_ARSCAN, its
# speed against --jobs 1), and checks that every
# --jobs run printed the lines of --jobs 1 byte for byte (and BEFORE_ARSCAN's, when given).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
count=${1:-400}
repeats=${2:-3}
before=${3:-}
arscan="$root/build/bin/arscan"
dir=${BENCH_JOBS_DIR:-/tmp/arviewer-bench-jobs}/$count
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if [ ! -e "$dir/done" ]; then
  mkdir -p "$dir"
  "$root/build/bin/make_demo_video" --frames "$count" "$dir/clip.avi" "$dir/truth.txt" > /dev/null
  ffmpeg -loglevel error -y -i "$dir/clip.avi" "$dir/frame_%05d.png"
  rm "$dir/clip.avi"
  touch "$dir/done"
fi
pictures=("$dir"/frame_*.png)

# The wall time and processor time (user and system, seconds) of the run of median wall time
# among REPEATS runs of the command, after a run that warms the file cache; its output in $2.
median_run() {
  local command=$1 lines=$2
  bash -c "$command" > "$lines"
  for ((run = 0; run < repeats; run++)); do
    /usr/bin/time -f '%e %U %S' -o "$out/time" bash -c "$command" > "$lines"
    awk '{ print $1, $2 + $3 }' "$out/time"
  done | sort -g | awk '{ t[NR] = $0 } END { print t[int((NR + 1) / 2)] }'
}

list="$out/pictures"
printf '%s\n' "${pictures[@]}" > "$list"
printf '%-30s %8s %8s %7s %11s %6s\n' "run" "seconds" "cpu s" "cores" "pictures/s" "ratio"
report() {  # name, "seconds cpu-seconds", threads
  local times=($2)
  awk -v name="$1" -v s="${times[0]}" -v cpu="${times[1]}" -v n="${#pictures[@]}" \
    -v threads="$3" -v one="${one:-${times[0]}}" 'BEGIN {
    printf "%-30s %8.3f %8.3f %7.2f %11.1f %6.2f\n", name, s, cpu, cpu / s, n / s,
      one / (s * threads)
  }'
}
status=0
for jobs in 1 2 4 8; do
  seconds=$(median_run "xargs -d '\n' -a '$list' '$arscan' --jobs $jobs" "$out/jobs$jobs")
  [ "$jobs" = 1 ] && one=${seconds%% *}
  report "arscan --jobs $jobs" "$seconds" "$jobs"
  if ! cmp -s "$out/jobs1" "$out/jobs$jobs"; then
    echo "  lines differ from --jobs 1" >&2
    status=1
  fi
done
per=$(((${#pictures[@]} + 7) / 8))
seconds=$(median_run \
  "xargs -d '\n' -a '$list' -P 8 -n $per '$arscan' --jobs 1" "$out/xargs")
report "xargs -P 8 of arscan --jobs 1" "$seconds" 8
if [ -n "$before" ]; then
  seconds=$(median_run "xargs -d '\n' -a '$list' '$before'" "$out/before")
  report "BEFORE_ARSCAN" "$seconds" 1
  if ! cmp -s "$out/jobs1" "$out/before"; then
    echo "  lines differ from BEFORE_ARSCAN's" >&2
    status=1
  fi
fi
exit $status
