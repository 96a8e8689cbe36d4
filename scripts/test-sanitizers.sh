#!/usr/bin/env bash
# Builds the project with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/, runs the whole suite there (a sanitizer's report fails the test it comes from),
# then runs every fuzz target briefly on its seeds (scripts/fuzz.sh, FUZZ_SECONDS each,
# default 15).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/sanitizers.sh"
build="$root/build-asan"
"$root/scripts/install-deps.sh" test
# The sanitizers slow everything several times over; the tests' timeouts follow.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$sanitizer_flags" -DARVIEWER_TEST_TIMEOUT_SCALE=4 > /dev/null
(
  # Leaks are not looked for here: the viewer keeps its scene, shader program and GL resources
  # until it ends, by design, and the system's GL libraries leak on their own. (The build runs
  # make_bunny and make_demo_video, built with the sanitizers too.)
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
  cmake --build "$build" -j"$(nproc)"
  cd "$build"
  # test_install is left out: the program it builds against the installed library, which
  # carries the sanitizers' checks, is built without their runtime and cannot link. So is the
  # Python module's every use (its tests, the batch scan's, their harnesses): the interpreter
  # that would load it has no sanitizer runtime. So is test_robust_kept_results: the results it
  # keeps are the regular build's to a hundredth of a pixel, and clang's build rounds otherwise
  # (its corners differ by up to 0.04 pixels, its poses by 0.002 degrees).
  env -u DISPLAY ctest --output-on-failure -j"$(nproc)" \
    -E '^(test_install|python_.*|test_batch|bench_python_overhead_runs|bench_batch_runs|test_robust_kept_results)$'
)
"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-15}"
