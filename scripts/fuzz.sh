#!/usr/bin/env bash
# Usage: fuzz.sh [SECONDS] [TARGET...]
# Builds the libFuzzer targets (fuzz/) with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-fuzz/, then runs each TARGET (default: all) for SECONDS (default 60), all at once,
# each on a fresh copy of its seeds fuzz/corpus/TARGET/ (fuzz_scene under a virtual X server).
# Prints each one's executions and coverage, and every input it crashed on with where: in our
# code, which fails the run (status 1), or inside a library (OpenCV, Assimp, ...), which is
# reported and does not. Logs, grown corpora and crash inputs stay in build-fuzz/runs/TARGET/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/sanitizers.sh"
# libFuzzer checks every input for leaks itself; what lives to the end by design (fuzz_scene's
# GL window and context, which the system's GL driver allocates) is not checked at exit.
export ASAN_OPTIONS="$ASAN_OPTIONS:leak_check_at_exit=0"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan-suppressions.txt"
seconds=${1:-60}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(fuzz_detection fuzz_scene fuzz_camera_file fuzz_scene_file fuzz_picture_size)

build="$root/build-fuzz"
"$root/scripts/install-deps.sh" test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARVIEWER_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$sanitizer_flags" > /dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" > "$build/fuzz-build.log" ||
  { cat "$build/fuzz-build.log"; exit 1; }

# The target's command, under a virtual X server for the one that opens a window.
target_command() {
  local target=$1
  shift
  [[ $target == fuzz_scene ]] && set -- "$root/scripts/with-xvfb.sh" "$build/bin/$target" "$@" ||
    set -- "$build/bin/$target" "$@"
  "$@"
}

# Where a crash input fails, run again alone as a corpus of one (so that leaks are checked too):
# "ours" when the first frame of the report's stack that belongs to neither the sanitizers,
# libFuzzer, the C and C++ runtimes nor a standard header is in the project's sources, or when
# an exception was left uncaught; else the library's file name; nothing when it does not fail.
crash_origin() {
  local alone
  alone=$(mktemp -d)
  cp "$2" "$alone/"
  TMPDIR="$alone" target_command "$1" -runs=0 -timeout=20 -artifact_prefix="$alone/" "$alone" 2>&1 | awk -v root=" $root/" '
    /__cxa_throw|std::terminate/ { print "ours"; exit }
    /^ +#[0-9]+ 0x/ {
      if (index($0, root)) { print "ours"; exit }
      if (match($0, /\(\/[^ +]*\.so[.0-9]*\+/)) {
        library = substr($0, RSTART + 1, RLENGTH - 2)
        sub(/.*\//, "", library)
        if (library !~ /^(libc|libstdc\+\+|libgcc_s|libm)\.so/) { print library; exit }
      }
    }'
  rm -rf "$alone"
}

# libFuzzer's last report of its progress in a log: executions and coverage.
progress() {
  grep -E '^#[0-9]+:?[[:space:]].*cov:' "$1" | tail -1 |
    sed -E 's/^#([0-9]+).* cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/\1 executions, cov: \2 ft: \3, corpus: \4/'
}

pids=()
for target in "${targets[@]}"; do
  run="$build/runs/$target"
  rm -rf "$run"
  mkdir -p "$run"
  cp -r "$root/fuzz/corpus/$target" "$run/corpus"
  # Temporary files too, which a crashed worker cannot remove itself.
  mkdir "$run/tmp"
  # Targets that go through a library's parsers run as a worker restarted after each crash, so
  # that the library's faults do not stop the search for ours; the detection, all ours, runs in
  # one process (which spends its time fuzzing, not replaying its corpus in new workers).
  workers=(-fork=1 -ignore_crashes=1)
  [[ $target == fuzz_detection ]] && workers=()
  TMPDIR="$run/tmp" target_command "$target" "${workers[@]}" -max_total_time="$seconds" \
    -timeout=20 -artifact_prefix="$run/" "$run/corpus" > "$run/log.txt" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]} run="$build/runs/${targets[$i]}"
  # Its status says whether anything crashed, which the inputs left behind tell in more detail.
  wait "${pids[$i]}" || true
  summary=$(progress "$run/log.txt") || true
  [[ -n $summary ]] || { failed=1 && echo "$target: did not run; log: $run/log.txt" && continue; }
  echo "$target: $summary inputs, in $seconds s"
  # Inputs that fail inside a library are counted by library, the first of them named.
  unset inside example
  declare -A inside=() example=()
  for input in "$run"/crash-* "$run"/leak-* "$run"/timeout-* "$run"/oom-*; do
    [[ -e $input ]] || continue
    origin=$(crash_origin "$target" "$input")
    case $origin in
      ours) failed=1 && echo "  FAILED in our code: $input" ;;
      "") failed=1 && echo "  FAILED, but not again when run alone: $input" ;;
      *) inside[$origin]=$((${inside[$origin]:-0} + 1)) && example[$origin]=${example[$origin]:-$input} ;;
    esac
  done
  for library in "${!inside[@]}"; do
    echo "  ${inside[$library]} inputs fail inside $library, not ours: ${example[$library]}, ..."
  done
done
exit "$failed"
