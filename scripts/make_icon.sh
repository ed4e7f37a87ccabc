#!/usr/bin/env bash
# Draws the device manager's application icon (a chip on the logo's blue) as
# PNG files of 48, 128 and 256 pixels, packaging/desktop/icons/qdemanager-SIZE.png,
# and the Windows program icon with the sizes Explorer asks for,
# packaging/windows/qdemanager.ico.
# Needs ImageMagick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/packaging/desktop/icons}
mkdir -p "$out"
pins=()
for x in 84 110 136 162; do
  pins+=(-draw "rectangle $x,40 $((x + 9)),64" -draw "rectangle $x,192 $((x + 9)),216")
  pins+=(-draw "rectangle 40,$x 64,$((x + 9))" -draw "rectangle 192,$x 216,$((x + 9))")
done
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT
/usr/bin/convert -size 256x256 gradient:'#1f7fbf'-'#0b3d6b' \
  \( -size 256x256 xc:black -fill white -draw 'roundrectangle 8,8 247,247 44,44' \) \
  -alpha off -compose CopyOpacity -composite -compose Over \
  -fill '#ffffff' "${pins[@]}" \
  -draw 'roundrectangle 60,60 196,196 14,14' \
  -fill '#1f7fbf' -draw 'rectangle 78,78 178,178' \
  -fill '#ffffff' -draw 'rectangle 94,94 162,162' \
  -fill '#0b3d6b' -draw 'rectangle 110,110 146,146' \
  "png32:$master"
for size in 48 128 256; do
  /usr/bin/convert "$master" -resize ${size}x${size} -strip "png32:$out/qdemanager-$size.png"
done
/usr/bin/convert "$master" -define icon:auto-resize=256,48,32,16 "${2:-$root/packaging/windows/qdemanager.ico}"
echo "icons written to $out and ${2:-$root/packaging/windows/qdemanager.ico}"
