#!/usr/bin/env bash
# Search wall time and the window's longest event-loop stall, with 0, 1 and 20
# simulated devices answering both the broadcast query and SSDP. Prints the
# figures next to the protocol's own floor: with no device 5 s of broadcast
# wait plus 3 s of SSDP wait; with devices, the 1 s wait after the last wave
# of replies plus 3 s after the last SSDP response.
#
#   bench/discovery/search.sh [BUILD_DIR]     (as root; everything runs in
#                                             namespaces this script makes)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
bench=$build/bench/discovery/search_bench
qdesim=$build/sim/qdesim
[[ -x $bench && -x $qdesim ]] || { echo "search.sh: build search_bench and qdesim first (in $build)" >&2; exit 1; }
[[ $EUID -eq 0 ]] || { echo "search.sh: needs root for network namespaces" >&2; exit 1; }

source "$root/scripts/lib/netns.sh"
host=qdebench-search-host
dev=qdebench-search-dev
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  qde_netns_cleanup
}
trap cleanup EXIT

run() {  # run N: one search with N devices; prints one line of figures
  local n=$1 i out
  qde_netns_cleanup
  pids=()
  qde_netns_add "$host"
  qde_netns_add "$dev"
  qde_veth "$host" eth0 10.9.0.1/16 "$dev" eth0 10.9.0.2/16
  for ((i = 0; i < n; i++)); do
    local ip=10.9.1.$((i + 1))
    ip -n "$dev" addr add "$ip/16" dev eth0
    ip netns exec "$dev" "$qdesim" --role discovery,ssdp --ip "$ip" \
      --mac "$(printf '02:00:00:00:01:%02x' $((i + 1)))" --timeout 120 >/dev/null &
    pids+=($!)
  done
  sleep 0.5  # the devices open their sockets
  out=$(ip netns exec "$host" xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" 2>/dev/null)
  local rows wall stall at floor
  rows=$(awk '/^rows /{print $2}' <<<"$out")
  wall=$(awk '/^wall_s /{print $2}' <<<"$out")
  stall=$(awk '/^longest_stall_ms /{print $2}' <<<"$out")
  at=$(awk '/^stall_ended_at_s /{print $2}' <<<"$out")
  if ((n == 0)); then floor=8.000; else floor=4.000; fi
  printf '%-8s %-6s %-9s %-9s %-9s %-18s %s\n' "$n" "$rows" "$wall" "$floor" \
    "$(awk -v w="$wall" -v f="$floor" 'BEGIN{printf "%.3f", w-f}')" "$stall" "$at"
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}

printf '%-8s %-6s %-9s %-9s %-9s %-18s %s\n' devices rows wall_s floor_s added_s longest_stall_ms stall_ended_at_s
for n in 0 1 20; do run "$n"; done
