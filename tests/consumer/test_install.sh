#!/usr/bin/env bash
# Usage: test_install.sh BUILD_DIR BINDIR LIBDIR INCLUDEDIR DATADIR
# Installs the build into a fresh prefix and uses it from outside, as another program would:
# checks the installed tree, compiles every installed header on its own, builds the consumer
# against the shared and the static library, by find_package and by pkg-config, with the
# consumer's warnings as errors, and once on C++14 (which the package raises to C++17), and
# has each read a marker printed by the installed armarker. The consumer has a Marker, a Quad,
# a drawContours and a toGray of its own, which the library must leave to it. The folders are
# the build's CMAKE_INSTALL_* ones, relative to the prefix, which is removed at the end.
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
  "$lib/libarviewer-detection.so.0" "$lib/pkgconfig/arviewer-detection.pc" \
  "$lib/pkgconfig/arviewer-detection-static.pc" "$lib/cmake/arviewer/arviewerConfig.cmake" \
  "$lib/cmake/arviewer/arviewerConfigVersion.cmake" "$lib/cmake/arviewer/arviewerTargets.cmake" \
  "$lib/arviewer/arviewer-images.so" "$lib/arviewer/arviewer-video.so"
help=$(env -u DISPLAY "$bin/arviewer" --help) || fail "the installed viewer's --help failed"
grep -q -- --robust <<< "$help" || fail "the installed viewer's --help: $help"

export PKG_CONFIG_PATH=$lib/pkgconfig
# The consumer's warnings, as errors. OpenCV's headers are included as system headers, as CMake
# does for its imported targets: warnings there are OpenCV's, not the library's.
warnings=(-Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Werror)
read -ra opencv_dirs <<< "$(pkg-config --cflags-only-I opencv4)"
# PACKAGE: its compile flags, OpenCV's folders as system ones.
cflags_of() {
  local flag
  for flag in $(pkg-config --cflags "$1"); do
    if [[ " ${opencv_dirs[*]} " == *" $flag "* ]]; then
      printf -- '-isystem %s ' "${flag#-I}"
    else
      printf '%s ' "$flag"
    fi
  done
}
read -ra cflags <<< "$(cflags_of arviewer-detection)"

# Each header compiled on its own, and every consumer built, side by side: each compile reads
# all of OpenCV's core headers.
check_header() {
  echo "#include <arviewer/$(basename "$1")>" |
    g++ -std=c++17 "${warnings[@]}" -fsyntax-only -x c++ - "${cflags[@]}" ||
    fail "$1 does not compile on its own"
}
export -f check_header fail
export cflags_text="${cflags[*]}" warnings_text="${warnings[*]}"
printf '%s\0' "$include"/*.h | xargs -0 -n 1 -P "$(nproc)" bash -c \
  'read -ra cflags <<< "$cflags_text"; read -ra warnings <<< "$warnings_text"; check_header "$0"' &
builds=("$!:the installed headers")
# NAME TARGET [CMAKE_ARGS...]: the consumer by find_package, into $work/NAME.
by_cmake() {
  local name=$1 target=$2
  shift 2
  cmake -S "$here" -B "$work/$name" -DCMAKE_PREFIX_PATH="$prefix" -DARVIEWER_TARGET="$target" \
    -DCMAKE_CXX_FLAGS="${warnings[*]}" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" > /dev/null
  cmake --build "$work/$name" > /dev/null
}
# NAME PACKAGE [PKG_CONFIG_ARGS...]: the consumer by pkg-config, into $work/NAME/consumer. The
# run path finds the installed shared library; OpenCV's pkg-config file lists every module, and
# --as-needed links only those the consumer uses.
by_pkg_config() {
  local name=$1 package=$2 cflags libs
  shift 2
  read -ra cflags <<< "$(cflags_of "$package")"
  read -ra libs <<< "$(pkg-config "$@" --libs "$package")"
  mkdir -p "$work/$name"
  g++ -std=c++17 "${warnings[@]}" "$here/consumer.cpp" -o "$work/$name/consumer" "${cflags[@]}" \
    -Wl,--as-needed "${libs[@]}" -Wl,-rpath,"$lib"
}
by_cmake cmake-shared arviewer::detection &
builds+=("$!:cmake-shared")
by_cmake cmake-static arviewer::detection_static &
builds+=("$!:cmake-static")
by_cmake cmake-cxx14-shared arviewer::detection -DCMAKE_CXX_STANDARD=14 &
builds+=("$!:cmake-cxx14-shared")
by_pkg_config pkg-config-shared arviewer-detection &
builds+=("$!:pkg-config-shared")
by_pkg_config pkg-config-static arviewer-detection-static --static &
builds+=("$!:pkg-config-static")
for build_job in "${builds[@]}"; do
  wait "${build_job%%:*}" || fail "${build_job#*:} does not build"
done

# The C++14 build was raised to C++17 by the package, not refused, and not left on C++14.
commands=$work/cmake-cxx14-shared/compile_commands.json
grep -q -- '-std=gnu++17' "$commands" ||
  fail "the C++14 consumer was not raised to C++17: $(cat "$commands")"

"$bin/armarker" --side 300 --out "$work/marker.png" 433 > /dev/null
for build_job in "${builds[@]:1}"; do
  name=${build_job#*:}
  consumer=$work/$name/consumer
  # The shared builds load the installed shared library; the static ones carry the library.
  needed=$(readelf -d "$consumer" | grep -c 'NEEDED.*libarviewer-detection\.so\.0') || true
  [[ $name == *shared ]] && expect=1 || expect=0
  [[ $needed == "$expect" ]] || fail "$name: $needed references to libarviewer-detection.so.0"
  found=$("$consumer" "$work/marker.png")
  if ! grep -qx 'robust 433 distance [0-9.]*' <<< "$found" ||
    ! grep -qx 'board 433 distance [0-9.]*' <<< "$found" ||
    ! grep -qx 'default 433' <<< "$found"; then
    fail "$name found '$found' in a printed marker 433"
  fi
done
echo "test_install: the installed tree and all five consumers work"
