#!/usr/bin/env bash
# Firmware update through the manager: a 1 MiB image flashed through the real
# main window (click to "Firmware upgraded successfully") and by qdeflash
# alone, alternating round by round, to the same qdesim boot loader across a
# veth pair between two namespaces of this script's own; everything is pinned
# to one CPU, since cross-CPU wake-ups swing lock-step TFTP times fivefold
# here. Then the window's CPU use while a child that prints nothing runs.
#
#   bench/firmware/firmware.sh [ROUNDS]     (root; ROUNDS defaults to 9)
#   env: QDE_BUILD=build dir (default build/), CPU=cpu to pin to (default 0),
#        SILENT=seconds of the silent child (default 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QDE_BUILD:-$root/build}
rounds=${1:-9}
cpu=${CPU:-0}
silent=${SILENT:-10}
mac=00:1a:b6:00:00:01

[[ $EUID -eq 0 ]] || { echo "firmware.sh: run as root (network namespaces)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "firmware.sh: xvfb-run is missing (scripts/setup.sh --test installs it)" >&2; exit 1; }

cmake --build "$build" -j2 --target qdeflash qdesim firmware_bench >/dev/null
qdeflash=$build/flash/qdeflash
qdesim=$build/sim/qdesim
bench=$build/bench/firmware/firmware_bench

source "$root/scripts/lib/netns.sh"
work=$(mktemp -d /tmp/qde-firmware-bench-XXXXXX)
sim=
cleanup() {
  [[ -n $sim ]] && kill "$sim" 2>/dev/null || true
  wait 2>/dev/null || true
  qde_netns_cleanup
  rm -rf "$work"
}
trap cleanup EXIT

host=qdeF$$h dev=qdeF$$d
qde_netns_add "$host"
qde_netns_add "$dev"
qde_veth "$host" eth0 10.9.0.1/24 "$dev" eth0 10.9.0.2/24

head -c $((1 << 20)) /dev/urandom >"$work/image.qdf"

# One device for every round: it takes an image, then waits for the next magic packet.
ip netns exec "$dev" taskset -c "$cpu" "$qdesim" --role bootloader --mac "$mac" --output "$work/received.bin" \
  --keep-running --timeout 600 >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do grep -q "waiting for the magic" "$work/sim.log" && break; sleep 0.05; done

# The window finds qdeflash along PATH, as an installed one would be.
export PATH="$build/flash:$PATH"
echo "firmware update, 1 MiB image, $rounds rounds, window and qdeflash alone alternating, pinned to CPU $cpu"
ip netns exec "$host" taskset -c "$cpu" xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$bench" "$qdeflash" 10.9.0.2 "$mac" "$work/image.qdf" "$rounds" "$silent"

received=$(grep -c "image written" "$work/sim.log" || true)
cmp -s "$work/image.qdf" "$work/received.bin" || { echo "firmware.sh: the device received a wrong image" >&2; exit 1; }
echo "images received by the device                $received (of $((2 * rounds)); the last compared byte for byte)"
