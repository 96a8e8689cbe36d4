#!/usr/bin/env bash
# Usage: make_footage.sh OUT_DIR FRAMES PICTURE...
# Marker-free footage for the quality harness. Each picture (any image ffmpeg reads, or SVG,
# rasterised with rsvg-convert) is scaled to cover 2560x1440 and cropped to it about its centre,
# as OUT_DIR/NAME.jpg; from that come a slow zoom encoded with H.264 and a pan encoded as
# Motion JPEG, 1280x720 at 30 frames per second, FRAMES frames each. NAME is the picture's path
# under /usr/share with its folders joined by dashes. Files already made are kept;
# OUT_DIR/complete is written once all of them are there.
set -euo pipefail
out=$1
frames=$2
shift 2
mkdir -p "$out"

# Each output is written under a private name first, so that a run that stops half-way leaves
# no broken file.
partial() {
  echo "${1%.*}.partial.$$.${1##*.}"
}

encode() {
  local target=$1
  shift
  [[ -f "$target" ]] && return 0
  local part
  part=$(partial "$target")
  ffmpeg -nostdin -loglevel error -y "$@" -frames:v "$frames" "$part"
  mv "$part" "$target"
}

normalise() {
  local picture=$1 target=$2
  [[ -f "$target" ]] && return 0
  local source=$picture part
  part=$(partial "$target")
  if [[ "$picture" == *.svg ]]; then
    source="${target%.*}.partial.$$.png"
    rsvg-convert -w 2560 -o "$source" "$picture"
  fi
  ffmpeg -nostdin -loglevel error -y -i "$source" \
    -vf "scale=2560:1440:force_original_aspect_ratio=increase,crop=2560:1440" \
    -frames:v 1 -q:v 2 "$part"
  [[ "$source" == "$picture" ]] || rm -f "$source"
  mv "$part" "$target"
}

last=$((frames > 1 ? frames - 1 : 1))
for picture in "$@"; do
  name=$(echo "$picture" | sed 's|^/usr/share/||; s|/contents/images/|/|; s|\.[^.]*$||; s|[/ ]|-|g')
  still="$out/$name.jpg"
  normalise "$picture" "$still"
  encode "$out/$name-zoom.mp4" -i "$still" \
    -vf "zoompan=z='1+0.6*on/$frames':x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2':d=$frames:s=1280x720:fps=30" \
    -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p
  encode "$out/$name-pan.avi" -loop 1 -framerate 30 -i "$still" \
    -vf "crop=1600:900:x='(iw-1600)*n/$last':y='(ih-900)/2*(1+sin(n/8))',scale=1280:720" \
    -c:v mjpeg -q:v 3 -pix_fmt yuvj420p
done
touch "$out/complete"
