#!/usr/bin/env bash
# Usage: install-deps.sh [build|test]
# Installs the Debian packages the project needs; only what is missing.
#   build  (the default) what building the project and running the demo need
#   test   that, and what the tests and harnesses add: the clang toolchain for the sanitizer
#          and fuzz builds, ffmpeg and rsvg-convert for test inputs, pytest and OpenCV's Python
#          module for the Python module's tests, AprilTag 3 and the wallpaper photographs for
#          the detector comparisons
set -euo pipefail
part=${1:-build}

build_packages=(
  cmake g++ make pkg-config
  libopencv-dev freeglut3-dev libglew-dev libassimp-dev libdevil-dev libglm-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libyaml-cpp-dev
  libtinyxml2-dev libpng-dev libjpeg-dev zlib1g-dev
  # The Python module, and the batch scanning it carries on Dask (whose workers count a
  # video's frames through the same OpenCV as arscan reads them).
  python3-dev pybind11-dev python3-numpy python3-dask python3-distributed python3-opencv
  # The demo without a display: a virtual X server with Mesa, and a screenshot of the window.
  xvfb xauth xdotool x11-utils imagemagick libgl1-mesa-dri
  # The tests' own X client, which finds the viewer's window by its process.
  libx11-dev libxres-dev
)
test_packages=(
  clang libclang-rt-dev llvm python3-pytest python3-opencv
  ffmpeg librsvg2-bin
  libapriltag-dev apriltag gnome-backgrounds plasma-workspace-wallpapers sway-backgrounds
)
case $part in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "Usage: install-deps.sh [build|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo > /dev/null; then
    echo "install-deps.sh: missing packages and no sudo; as root, run: apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
