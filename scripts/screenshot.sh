#!/usr/bin/env bash
# Saves screenshots of the device manager under its own Xvfb server:
#   main-firmware.png (Firmware Update page), main-terminal.png (Terminal page),
#   about.png (the About dialog) and main-enlarged.png (the window made larger,
#   Terminal page), in DIR (default build/screenshots).
# Usage: scripts/screenshot.sh [DIR]   (builds qdemanager first if needed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build/screenshots}" && cd "${1:-$root/build/screenshots}" && pwd)
build=${QDE_BUILD_DIR:-$root/build}
if [[ ! -x $build/manager/qdemanager ]]; then
  "$root/scripts/build.sh" "$build" -DQDE_BUILD_TESTS=OFF
fi

if [[ -z ${QDE_SCREENSHOT_INNER:-} ]]; then
  QDE_SCREENSHOT_INNER=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$out"
fi

# Runs inside the Xvfb session from here on.
cd "$root/manager"   # where qdep.qdp is
"$build/manager/qdemanager" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# Waits (at most 10 s) for a window with the given title; prints its id.
wait_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1) && [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "screenshot: no window titled '$1' appeared" >&2
  return 1
}

main=$(wait_window "QD-ETH Manager v 1.2.1")
sleep 1   # let the first paint finish
import -window "$main" "$out/main-firmware.png"

# The "Terminal" tab sits right of "Firmware Update" on the notebook's tab row.
xdotool mousemove --window "$main" 150 172 click 1
sleep 0.5
import -window "$main" "$out/main-terminal.png"

# The About button.
xdotool mousemove --window "$main" 554 87 click 1
about=$(wait_window "About")
sleep 0.5
import -window "$about" "$out/about.png"

# Escape closes About; then the main window grows by 300 x 200.
xdotool mousemove --window "$about" 50 50 key Escape
for _ in $(seq 50); do xdotool search --name "^About\$" >/dev/null 2>&1 || break; sleep 0.1; done
read -r width height < <(xdotool getwindowgeometry "$main" | awk '/Geometry/ { sub("x", " ", $2); print $2 }')
xdotool windowsize "$main" $((width + 300)) $((height + 200))
sleep 1
import -window "$main" "$out/main-enlarged.png"

echo "screenshots in $out: main-firmware.png main-terminal.png about.png main-enlarged.png"
