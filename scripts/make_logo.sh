#!/usr/bin/env bash
# Draws the manager's About logo (a 397 x 150 picture, saved under the name the
# About dialog reads, manager/qdep.qdp). Needs ImageMagick. It is a 24-bit BMP:
# every build of the toolkit reads that on its own, the Windows one included,
# which is built without the PNG library.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/manager/qdep.qdp}
convert -size 397x150 gradient:'#0b3d6b'-'#1f7fbf' \
  -fill '#ffffff' -stroke none \
  -draw 'roundrectangle 22,38 94,110 10,10' \
  -fill '#1f7fbf' -draw 'rectangle 34,50 82,98' \
  -fill '#ffffff' -draw 'rectangle 40,56 76,92' \
  -fill '#0b3d6b' -draw 'rectangle 46,62 70,86' \
  -fill '#ffffff' \
  -draw 'rectangle 30,110 36,124' -draw 'rectangle 45,110 51,124' -draw 'rectangle 60,110 66,124' -draw 'rectangle 75,110 81,124' \
  -font DejaVu-Sans-Bold -pointsize 46 -draw "text 112,86 'QD-ETH'" \
  -font DejaVu-Sans -pointsize 20 -fill '#d8ecff' -draw "text 114,118 'Device Manager'" \
  -strip -depth 8 -type TrueColor "bmp3:$out"
echo "logo written to $out"
