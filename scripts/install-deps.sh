#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with; only what is missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libopencv-dev freeglut3-dev libglew-dev libassimp-dev libdevil-dev libglm-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libyaml-cpp-dev libtinyxml2-dev libpng-dev libjpeg-dev
  xvfb xauth xdotool x11-utils x11-apps imagemagick librsvg2-bin zlib1g-dev
  libgl1-mesa-dri mesa-utils
  clang libclang-rt-dev llvm
  libapriltag-dev apriltag ffmpeg gnome-backgrounds plasma-workspace-wallpapers
)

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
