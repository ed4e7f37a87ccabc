#!/usr/bin/env bash
# qdefind's wall time and peak memory with 0, 1 and 50 simulated devices that
# answer both the broadcast query and SSDP, with the default waits and with
# --wait=0.5, next to the protocol's own floor: with no device the two idle
# waits (5 s + 3 s, or 0.5 s + 0.5 s); with devices the wait after the last
# query reply plus the wait after the last SSDP response (1 s + 3 s, or
# 0.5 s + 0.5 s). Each figure is the median of RUNS runs (default 3).
# start_s is the cost of starting the program at all (ip netns exec, time,
# qdefind --version), included in wall_s.
#
#   bench/find/find.sh [BUILD_DIR] [RUNS]     (as root; everything runs in
#                                             namespaces this script makes)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
qdefind=$build/find/qdefind
qdesim=$build/sim/qdesim
[[ -x $qdefind && -x $qdesim ]] || { echo "find.sh: build qdefind and qdesim first (in $build)" >&2; exit 1; }
[[ $EUID -eq 0 ]] || { echo "find.sh: needs root for network namespaces" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "find.sh: needs /usr/bin/time (Debian package time)" >&2; exit 1; }

source "$root/scripts/lib/netns.sh"
host=qdebench-find-host
dev=qdebench-find-dev
pids=()
stop_devices() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}
cleanup() {
  stop_devices
  qde_netns_cleanup
}
trap cleanup EXIT

start_devices() {  # start_devices N
  local n=$1 i ip
  qde_netns_cleanup
  qde_netns_add "$host"
  qde_netns_add "$dev"
  qde_veth "$host" eth0 10.9.0.1/16 "$dev" eth0 10.9.0.2/16
  for ((i = 0; i < n; i++)); do
    ip=10.9.1.$((i + 1))
    ip -n "$dev" addr add "$ip/16" dev eth0
    ip netns exec "$dev" "$qdesim" --role discovery,ssdp --ip "$ip" \
      --mac "$(printf '02:00:00:00:01:%02x' $((i + 1)))" --timeout 600 >/dev/null &
    pids+=($!)
  done
  sleep 1  # the devices open their sockets
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

measure() {  # measure N FLOOR [qdefind options]: prints one line of figures
  local n=$1 floor=$2 i out walls=() rss=() rows=0
  shift 2
  local t0 t1
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s.%N)
    out=$(ip netns exec "$host" /usr/bin/time -f 'peak_rss_kb %M' "$qdefind" "$@" 2>&1 >/tmp/qdefind-bench.$$ || true)
    t1=$(date +%s.%N)
    rows=$(($(wc -l </tmp/qdefind-bench.$$) - 1))
    walls+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.3f", b-a}')")
    rss+=("$(awk '/^peak_rss_kb /{print $2}' <<<"$out")")
  done
  rm -f /tmp/qdefind-bench.$$
  local wall
  wall=$(printf '%s\n' "${walls[@]}" | median)
  printf '%-8s %-10s %-6s %-8s %-8s %-8s %s\n' "$n" "${*:-default}" "$((rows < 0 ? 0 : rows))" "$wall" "$floor" \
    "$(awk -v w="$wall" -v f="$floor" 'BEGIN{printf "%.3f", w-f}')" "$(printf '%s\n' "${rss[@]}" | median)"
}

start_s() {
  local i t0 t1
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s.%N)
    ip netns exec "$host" /usr/bin/time -f '' "$qdefind" --version >/dev/null 2>&1
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.3f\n", b-a}'
  done | median
}

start_devices 0
echo "start_s $(start_s)"
printf '%-8s %-10s %-6s %-8s %-8s %-8s %s\n' devices options rows wall_s floor_s added_s peak_rss_kb
for n in 0 1 50; do
  start_devices "$n"
  if ((n == 0)); then floor=8.000; else floor=4.000; fi
  measure "$n" "$floor"
  measure "$n" 1.000 --wait=0.5
  stop_devices
done
