#!/usr/bin/env bash
# Installs what is missing, builds, and runs the viewer on the bundled demo video.
# With a display the window stays until Escape; without one (or with a DISPLAY that cannot be
# reached) the viewer runs for a few seconds under a virtual X server and a screenshot of its
# window is saved as build/demo.png.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"

video="$root/build/demo/demo.avi"
camera="$root/build/demo/camera.yml"
if [[ ! -f "$video" || ! -f "$camera" || "$root/build/bin/make_demo_video" -nt "$video" ]]; then
  mkdir -p "$root/build/demo"
  "$root/build/bin/make_demo_video" --camera-file "$camera" "$video" "$root/build/demo/demo_truth.txt"
fi
picture="$root/build/demo/picture.png"
if [[ ! -f "$picture" ]]; then
  # Blue is non-zero everywhere: the viewer treats pixels without blue as transparent.
  convert -size 512x512 gradient:'#ffd040-#4060ff' -stroke '#202080' -strokewidth 12 \
    -fill '#f0f0ff' -draw 'circle 256,256 256,96' -fill '#ff4060' -draw 'circle 256,256 256,176' \
    "$picture"
fi
# A scene for --scene: make_models' box, from two of its files, on two of the clip's markers,
# the rabbit on the others.
scene="$root/build/demo/scene.yml"
if [[ ! -f "$scene" ]]; then
  mkdir -p "$root/build/demo/models"
  "$root/build/bin/make_models" "$root/build/demo/models" > /dev/null
  cat > "$scene" << 'EOF'
markers:
  - {id: 433, side: 5, model: models/box.glb, scale: fit}
  - {id: 77, side: 5, model: models/box.obj, scale: 1.5, rotate: [0, 0, 45]}
default: {model: ../data/bunny.3DS, scale: fit}
EOF
fi
viewer_args=("$video" "$picture")

cd "$root/build/data"
# A DISPLAY left over from another session names no reachable display: run headless then.
if [[ -n "${DISPLAY:-}" ]] && xdpyinfo > /dev/null 2>&1; then
  exec "$root/build/bin/arviewer" "${viewer_args[@]}"
fi
"$root/scripts/with-xvfb.sh" "$root/scripts/screenshot-viewer.sh" 4 "$root/build/demo.png" \
  "$root/build/demo/viewer-output.txt" "$root/build/bin/arviewer" "${viewer_args[@]}"
