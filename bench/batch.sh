#!/usr/bin/env bash
# Batch flashing: one qdeflash run for 1, 4 and 8 qdesim boot loaders on one
# switch (a bridge in a namespace of this script's own), 1 MiB each (each
# device its own image), with the boot loaders' per-block write delay at
# 1 ms (a real boot loader writes each block to flash before it acknowledges
# it) and at 0. Prints, as the median of ROUNDS runs: the run's wall time,
# the devices' times from the run's start to their last block (mean and
# slowest), qdeflash's CPU time (user and system) and peak memory next to
# its images plus 4 MiB, and each count's wall time against one device's.
#
#   bench/batch.sh [ROUNDS]        (root; ROUNDS defaults to 3)
#   env: QDE_BUILD=build dir (default build/), COUNTS="1 4 8", DELAYS="1000 0" (microseconds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QDE_BUILD:-$root/build}
rounds=${1:-3}
read -r -a counts <<<"${COUNTS:-1 4 8}"
read -r -a delays <<<"${DELAYS:-1000 0}"
mib=1

[[ $EUID -eq 0 ]] || { echo "batch.sh: run as root (network namespaces)" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "batch.sh: needs /usr/bin/time (scripts/setup.sh --test installs it)" >&2; exit 1; }

cmake --build "$build" -j2 --target qdeflash qdesim >/dev/null
qdeflash=$build/flash/qdeflash
qdesim=$build/sim/qdesim

source "$root/scripts/lib/netns.sh"
work=$(mktemp -d /tmp/qde-batch-bench-XXXXXX)
pids=()
stop_devices() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
cleanup() {
  stop_devices
  qde_netns_cleanup
  rm -rf "$work"
}
trap cleanup EXIT

most=0
for n in "${counts[@]}"; do ((n > most)) && most=$n; done
prefix=qdeBb$$
lan=$prefix-lan host=$prefix-h
qde_netns_add "$lan"
ip -n "$lan" link add br0 type bridge
ip -n "$lan" link set br0 up
# join NS ADDRESS PORT: the namespace's eth0 on the switch, its default route.
join() {
  qde_netns_add "$1"
  ip -n "$lan" link add "$3" type veth peer name eth0 netns "$1"
  ip -n "$lan" link set "$3" master br0 up
  ip -n "$1" addr add "$2/24" dev eth0
  ip -n "$1" link set eth0 up
  ip -n "$1" route add default dev eth0
}
join "$host" 10.9.0.1 port0
for ((i = 1; i <= most; i++)); do
  join "$prefix-d$i" "10.9.0.$((10 + i))" "port$i"
  head -c $((mib << 20)) /dev/urandom >"$work/image-$i.bin"
done

mac() { printf '00:1a:b6:00:00:%02x' "$1"; }

# run N DELAY: one batch run; appends wall seconds, mean and slowest device
# seconds, peak KiB and CPU seconds to $work/N-DELAY.txt.
run() {
  local n=$1 delay=$2 i start end
  : >"$work/list.txt"
  for ((i = 1; i <= n; i++)); do
    echo "$(mac "$i") 10.9.0.$((10 + i)) $work/image-$i.bin" >>"$work/list.txt"
    rm -f "$work/received-$i.bin"
    ip netns exec "$prefix-d$i" "$qdesim" --role bootloader --mac "$(mac "$i")" --write-delay "$delay" \
      --output "$work/received-$i.bin" --timeout 300 >"$work/sim-$i.log" 2>&1 &
    pids+=($!)
  done
  for ((i = 1; i <= n; i++)); do
    for _ in $(seq 100); do grep -q "waiting for the magic" "$work/sim-$i.log" && break; sleep 0.05; done
  done
  start=$(date +%s.%N)
  ip netns exec "$host" /usr/bin/time -v -o "$work/time.txt" "$qdeflash" --json --timeout 60 \
    --devices="$work/list.txt" >"$work/events.txt"
  end=$(date +%s.%N)
  stop_devices
  for ((i = 1; i <= n; i++)); do
    cmp -s "$work/image-$i.bin" "$work/received-$i.bin" || { echo "batch.sh: device $i got a wrong image" >&2; exit 1; }
  done
  local rss cpu
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  cpu=$(awk -F': ' '/(User|System) time \(seconds\)/ {s += $2} END {print s}' "$work/time.txt")
  # Each device's "done" event gives its seconds from the run's start.
  sed -n 's/.*"event":"done".*"seconds":\([0-9.]*\).*/\1/p' "$work/events.txt" |
    awk -v wall="$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')" -v rss="$rss" -v cpu="$cpu" '
      {sum += $1; if ($1 > slowest) slowest = $1}
      END {printf "%.3f %.3f %.3f %d %.2f\n", wall, sum / NR, slowest, rss, cpu}' >>"$work/$n-$delay.txt"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
column_median() { awk -v c="$2" '{print $c}' "$1" | median; }

echo "batch flashing: $mib MiB per device, each its own image, one qdeflash run; median of $rounds rounds"
for delay in "${delays[@]}"; do
  for ((r = 0; r < rounds; r++)); do
    for n in "${counts[@]}"; do run "$n" "$delay"; done
  done
  one=$(column_median "$work/${counts[0]}-$delay.txt" 1)
  for n in "${counts[@]}"; do
    f=$work/$n-$delay.txt
    awk -v n="$n" -v d="$delay" -v wall="$(column_median "$f" 1)" -v mean="$(column_median "$f" 2)" \
      -v slow="$(column_median "$f" 3)" -v rss="$(column_median "$f" 4)" -v cpu="$(column_median "$f" 5)" \
      -v one="$one" -v first="${counts[0]}" \
      -v limit=$(((n * mib << 10) + 4096)) 'BEGIN {
      printf "write delay %4d us, %d device%s: wall %.3f s (%.2fx %d), per device %.3f s mean, %.3f s slowest; qdeflash CPU %.2f s, peak memory %d KiB (images + 4 MiB = %d KiB)\n",
             d, n, n == 1 ? " " : "s", wall, wall / one, first, mean, slow, cpu, rss, limit
    }'
  done
done
