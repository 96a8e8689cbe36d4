#!/usr/bin/env bash
# Usage: make_footage.sh OUT_DIR PHOTO...
# Marker-free footage for the quality harness: from each photograph a slow zoom encoded with
# H.264 and a pan encoded as Motion JPEG, 1280x720 at 30 frames per second, 30 frames each.
# Videos already made are kept; OUT_DIR/complete is written once all of them are there.
set -euo pipefail
out=$1
shift
frames=30
mkdir -p "$out"

# Writes to a private name first, so that a run that stops half-way leaves no broken video.
encode() {
  local target=$1
  shift
  [[ -f "$target" ]] && return 0
  local partial="${target%.*}.partial.$$.${target##*.}"
  ffmpeg -nostdin -loglevel error -y "$@" -frames:v "$frames" "$partial"
  mv "$partial" "$target"
}

i=0
for photo in "$@"; do
  stem=$(printf '%s/photo%02d' "$out" "$i")
  encode "$stem-zoom.mp4" -i "$photo" \
    -vf "crop=iw:trunc(iw*9/32)*2,zoompan=z='1+0.6*on/$frames':x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2':d=$frames:s=1280x720:fps=30" \
    -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p
  encode "$stem-pan.avi" -loop 1 -framerate 30 -i "$photo" \
    -vf "crop=1600:900:x='(iw-1600)*n/$((frames - 1))':y='(ih-900)/2*(1+sin(n/8))',scale=1280:720" \
    -c:v mjpeg -q:v 3 -pix_fmt yuvj420p
  i=$((i + 1))
done
touch "$out/complete"
