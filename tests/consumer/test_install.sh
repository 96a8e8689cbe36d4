#!/usr/bin/env bash
# Usage: test_install.sh BUILD_DIR BINDIR LIBDIR INCLUDEDIR DATADIR
# Installs the build into a fresh prefix and uses it from outside, as another program would:
# checks the installed tree, compiles every installed header on its own, builds the consumer
# by find_package and by pkg-config, and has both read a marker printed by the installed
# armarker. The folders are the build's CMAKE_INSTALL_* ones, relative to the prefix, which
# is removed at the end.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
bin=$prefix/$2 lib=$prefix/$3 include=$prefix/$4/arviewer data=$prefix/$5/arviewer

fail() {
  echo "test_install: $*" >&2
  exit 1
}
expect_files() {
  for file in "$@"; do [[ -f $file ]] || fail "no $file"; done
}
# FOLDER LISTING...: the folder holds exactly these files, in byte order.
expect_listing() {
  local folder=$1 found
  shift
  found=$(find "$folder" -mindepth 1 -maxdepth 1 -printf '%f\n' 2> /dev/null |
    LC_ALL=C sort | paste -sd ' ') || true
  [[ "$found" == "$*" ]] || fail "$folder holds '$found' instead of '$*'"
}

cmake --install "$build" --prefix "$prefix" > /dev/null
expect_listing "$bin" arcalibrate armarker arscan arviewer
expect_listing "$data" Phong.f Phong.v Straightened.f Straightened.v bunny.3DS bunnyfur.png white.bmp
expect_files "$include/detection.h" "$lib/libarviewer-detection.a" \
  "$lib/pkgconfig/arviewer-detection.pc" "$lib/cmake/arviewer/arviewerConfig.cmake" \
  "$lib/cmake/arviewer/arviewerConfigVersion.cmake" "$lib/cmake/arviewer/arviewerTargets.cmake"
help=$(env -u DISPLAY "$bin/arviewer" --help) || fail "the installed viewer's --help failed"
grep -q -- --robust <<< "$help" || fail "the installed viewer's --help: $help"

export PKG_CONFIG_PATH=$lib/pkgconfig
read -ra cflags <<< "$(pkg-config --cflags arviewer-detection)"
read -ra libs <<< "$(pkg-config --libs arviewer-detection)"
# Each header compiled on its own, and both consumers built, side by side: each compile reads
# all of OpenCV's core headers.
check_header() {
  echo "#include <arviewer/$(basename "$1")>" |
    g++ -std=c++17 -Wall -Wextra -Werror -fsyntax-only -x c++ - "${cflags[@]}" ||
    fail "$1 does not compile on its own"
}
export -f check_header fail
export cflags_text="${cflags[*]}"
printf '%s\0' "$include"/*.h | xargs -0 -n 1 -P "$(nproc)" bash -c \
  'read -ra cflags <<< "$cflags_text"; check_header "$0"' &
headers=$!
(
  cmake -S "$here" -B "$work/consumer-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" > /dev/null
  cmake --build "$work/consumer-cmake" > /dev/null
) &
by_cmake=$!
# OpenCV's pkg-config file lists every module; link only those the consumer uses.
g++ -std=c++17 -Wall -Wextra -Werror "$here/consumer.cpp" -o "$work/consumer-pkg-config" \
  "${cflags[@]}" -Wl,--as-needed "${libs[@]}" &
by_pkg_config=$!
wait "$headers" || fail "an installed header does not compile on its own"
wait "$by_cmake" || fail "the consumer does not build by find_package"
wait "$by_pkg_config" || fail "the consumer does not build by pkg-config"

"$bin/armarker" --side 300 --out "$work/marker.png" 433 > /dev/null
for consumer in "$work/consumer-cmake/consumer" "$work/consumer-pkg-config"; do
  found=$("$consumer" "$work/marker.png")
  if ! grep -qx 'robust 433 distance [0-9.]*' <<< "$found" ||
    ! grep -qx 'default 433' <<< "$found"; then
    fail "$consumer found '$found' in a printed marker 433"
  fi
done
echo "test_install: the installed tree and both consumers work"
