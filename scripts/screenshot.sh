#!/usr/bin/env bash
# Saves screenshots of the device manager under its own Xvfb server:
#   main-firmware.png (Firmware Update page), main-terminal.png (Terminal page),
#   about.png (the About dialog) and main-enlarged.png (the window made larger,
#   Terminal page), in DIR (default build/screenshots).
# Usage: scripts/screenshot.sh [--windows] [DIR]   (builds qdemanager first if needed)
# --windows: qdemanager.exe under Wine instead (default DIR build/screenshots/windows).
# It needs root: Wine's sockets belong to its server, which runs in a network
# namespace of the script's own, so nothing the manager does leaves the machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
windows=
if [[ ${1:-} == --windows ]]; then
  windows=1
  shift
fi
default_out=$root/build/screenshots${windows:+/windows}
out=$(mkdir -p "${1:-$default_out}" && cd "${1:-$default_out}" && pwd)
build=${QDE_BUILD_DIR:-$root/build}

if [[ -n $windows ]]; then
  [[ $EUID -eq 0 ]] || { echo "screenshot: --windows needs root (it creates a network namespace)" >&2; exit 1; }
  exe=$build/windows/bin/qdemanager.exe
  if [[ ! -f $exe ]]; then
    "$root/scripts/build.sh" "$build" -DQDE_BUILD_TESTS=ON
  fi
  wine=/usr/lib/wine/wine64
  server=/usr/lib/wine/wineserver64
  export WINEPREFIX=$build/windows/screenshot-prefix WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
fi

if [[ -z ${QDE_SCREENSHOT_INNER:-} ]]; then
  QDE_SCREENSHOT_INNER=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" ${windows:+--windows} "$out"
fi

# Runs inside the Xvfb session from here on.
cd "$root/manager"   # where qdep.qdp is
if [[ -n $windows ]]; then
  # shellcheck source=lib/netns.sh
  source "$root/scripts/lib/netns.sh"
  ns=qde-shot-$$
  "$server" --kill 2>/dev/null || true   # a server of this prefix elsewhere would serve us from there
  qde_netns_add "$ns"
  ip netns exec "$ns" "$server" --foreground --persistent >/dev/null 2>&1 </dev/null &
  server_pid=$!
  trap '"$server" --kill 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; qde_netns_cleanup' EXIT
  sleep 0.3
  [[ $(stat -L -c %i "/proc/$server_pid/ns/net") == $(stat -L -c %i "/var/run/netns/$ns") ]] ||
    { echo "screenshot: the wine server is not in the namespace $ns" >&2; exit 1; }
  ip netns exec "$ns" "$wine" wineboot --init >/dev/null 2>&1 </dev/null
  ip netns exec "$ns" "$wine" "$exe" >/dev/null 2>&1 </dev/null &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true; "$server" --kill 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; qde_netns_cleanup' EXIT
else
  "$build/manager/qdemanager" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' EXIT
fi

# Waits (at most 30 s: Wine's first start is slow) for a window with the
# given title; prints its id.
wait_window() {
  local id
  for _ in $(seq 300); do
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
