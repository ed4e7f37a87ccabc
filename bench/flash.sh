#!/usr/bin/env bash
# Flash speed: qdeflash against tftpd-hpa. Both serve the same images, with
# 512-byte blocks, to the same TFTP client across a veth pair between two
# network namespaces of this script's own. Two clients take turns: qdesim's
# boot loader (which times the transfer from its read request to the last
# block) and curl, an RFC 1350 client written elsewhere (its total time).
# Client and server are pinned to one CPU and the two servers alternate round
# by round, since a wake-up across CPUs costs tens of microseconds per packet
# here. On a busy host the times swing with the other load; the servers' CPU
# time per block (perf stat's task-clock, the forked tftpd child included)
# does not, so it is printed too (both servers run under /usr/bin/time, so
# they carry the same small extra).
#
#   bench/flash.sh [ROUNDS]        (root; ROUNDS defaults to 5)
#   env: QDE_BUILD=build dir (default build/), CPU=cpu to pin to (default 0),
#        SIZES="1 8" image sizes in MiB, CLIENTS="qdesim curl"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QDE_BUILD:-$root/build}
rounds=${1:-5}
cpu=${CPU:-0}
read -r -a sizes <<<"${SIZES:-1 8}"
read -r -a clients <<<"${CLIENTS:-qdesim curl}"
mac=00:1a:b6:00:00:01

[[ $EUID -eq 0 ]] || { echo "flash.sh: run as root (network namespaces)" >&2; exit 1; }

# tftpd-hpa, for its in.tftpd only: the package must not start a daemon on
# this host's real network, so service starts are refused while it installs.
if [[ ! -x /usr/sbin/in.tftpd ]]; then
  policy=/usr/sbin/policy-rc.d
  own_policy=
  if [[ ! -e $policy ]]; then
    printf '#!/bin/sh\nexit 101\n' >"$policy"
    chmod +x "$policy"
    own_policy=1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends tftpd-hpa >/dev/null
  [[ -n $own_policy ]] && rm -f "$policy"
  # Should a service manager have started it all the same, stop and disable it.
  if command -v systemctl >/dev/null && systemctl is-active --quiet tftpd-hpa 2>/dev/null; then
    systemctl disable --now tftpd-hpa
  fi
fi
# The other bench-only tools, from Debian.
for tool in curl:curl perf:linux-perf; do
  command -v "${tool%%:*}" >/dev/null && continue
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${tool##*:}" >/dev/null
done
for tool in /usr/bin/time taskset curl perf; do
  command -v "$tool" >/dev/null || { echo "flash.sh: $tool is missing (scripts/setup.sh --test installs it)" >&2; exit 1; }
done

cmake --build "$build" -j2 --target qdeflash qdesim >/dev/null
qdeflash=$build/flash/qdeflash
qdesim=$build/sim/qdesim

source "$root/scripts/lib/netns.sh"
work=$(mktemp -d /tmp/qde-flash-bench-XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  qde_netns_cleanup
  rm -rf "$work"
}
trap cleanup EXIT

host=qdeB$$h dev=qdeB$$d
qde_netns_add "$host"
qde_netns_add "$dev"
qde_veth "$host" eth0 10.9.0.1/24 "$dev" eth0 10.9.0.2/24

mkdir -p "$work/srv"
for mib in "${sizes[@]}"; do
  head -c $((mib << 20)) /dev/urandom >"$work/srv/image-$mib.bin"
done
chmod -R a+rX "$work/srv"

# The seconds the device reports for its last transfer.
transfer_seconds() { sed -n 's/.* \([0-9.]*\) s$/\1/p' "$1" | tail -1; }

# Milliseconds of CPU time in a perf stat -x, record.
cpu_ms() { awk -F, '$3 == "task-clock" {print $1}' "$1"; }

check_image() {
  cmp -s "$work/srv/image-$1.bin" "$work/received.bin" || { echo "flash.sh: $2 delivered a wrong image" >&2; exit 1; }
}

# Fetches image-$1.bin from the server at 10.9.0.1 with client $2 (qdeflash
# serves whatever name is asked for) and appends the transfer's seconds to $3.
fetch() {
  local mib=$1 client=$2 out=$3
  rm -f "$work/received.bin"
  if [[ $client == curl ]]; then
    ip netns exec "$dev" taskset -c "$cpu" curl -s --tftp-no-options --max-time 300 -o "$work/received.bin" \
      -w '%{time_total}\n' "tftp://10.9.0.1/image-$mib.bin" >>"$out"
  else
    ip netns exec "$dev" taskset -c "$cpu" "$qdesim" --role bootloader --tftp-server 10.9.0.1 \
      --tftp-file "image-$mib.bin" --output "$work/received.bin" --timeout 300 >"$work/sim.log" 2>&1
    transfer_seconds "$work/sim.log" >>"$out"
  fi
}

# With qdesim as the client qdeflash goes the whole way (magic packet, BOOTP,
# TFTP); curl only fetches, which qdeflash serves before any BOOTP as well.
run_qdeflash() {
  local mib=$1 client=$2 pid
  if [[ $client == curl ]]; then
    ip netns exec "$host" taskset -c "$cpu" perf stat -x, -e task-clock -o "$work/cpu.txt" \
      /usr/bin/time -v -o "$work/time.txt" "$qdeflash" -i 10.9.0.2 -m "$mac" "$work/srv/image-$mib.bin" >/dev/null &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 100); do ip netns exec "$host" ss -uln | grep -q ':69 ' && break; sleep 0.05; done
    fetch "$mib" curl "$work/qdeflash-$client-$mib.txt"
    wait "$pid"
  else
    : >"$work/sim.log"
    ip netns exec "$dev" taskset -c "$cpu" "$qdesim" --role bootloader --mac "$mac" --output "$work/received.bin" \
      --timeout 300 >"$work/sim.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 100); do grep -q "waiting for the magic" "$work/sim.log" && break; sleep 0.05; done
    ip netns exec "$host" taskset -c "$cpu" perf stat -x, -e task-clock -o "$work/cpu.txt" \
      /usr/bin/time -v -o "$work/time.txt" "$qdeflash" -i 10.9.0.2 -m "$mac" "$work/srv/image-$mib.bin" >/dev/null
    wait "$pid"
    transfer_seconds "$work/sim.log" >>"$work/qdeflash-$client-$mib.txt"
  fi
  check_image "$mib" qdeflash
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt" >>"$work/rss-$mib.txt"
  cpu_ms "$work/cpu.txt" >>"$work/qdeflash-cpu-$mib.txt"
}

# qdeflash and tftpd-hpa both want port 69: each tftpd round starts its own server.
run_tftpd() {
  local mib=$1 client=$2 server
  ip netns exec "$host" taskset -c "$cpu" perf stat -x, -e task-clock -o "$work/cpu.txt" \
    /usr/bin/time -o /dev/null /usr/sbin/in.tftpd --foreground --address 10.9.0.1:69 --secure --blocksize 512 --user nobody "$work/srv" &
  server=$!
  pids+=("$server")
  for _ in $(seq 100); do ip netns exec "$host" ss -uln | grep -q '10.9.0.1:69 ' && break; sleep 0.05; done
  fetch "$mib" "$client" "$work/tftpd-$client-$mib.txt"
  # Ended under perf stat, which then writes its count: the server is the only in.tftpd in the namespace.
  for pid in $(ip netns pids "$host"); do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == in.tftpd ]] && kill "$pid"
  done
  wait "$server" 2>/dev/null || true
  check_image "$mib" tftpd-hpa
  cpu_ms "$work/cpu.txt" >>"$work/tftpd-cpu-$mib.txt"
}

median() { sort -g "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
max() { sort -g "$1" | tail -1; }

echo "qdeflash vs tftpd-hpa: 512-byte lock-step TFTP to ${clients[*]}, both sides pinned to CPU $cpu, $rounds rounds each"
for mib in "${sizes[@]}"; do
  blocks=$(((mib << 20) / 512 + 1))
  for client in "${clients[@]}"; do
    for ((r = 0; r < rounds; r++)); do
      if ((r % 2 == 0)); then
        run_qdeflash "$mib" "$client"; run_tftpd "$mib" "$client"
      else
        run_tftpd "$mib" "$client"; run_qdeflash "$mib" "$client"
      fi
    done
    q=$(median "$work/qdeflash-$client-$mib.txt")
    t=$(median "$work/tftpd-$client-$mib.txt")
    awk -v mib="$mib" -v c="$client" -v q="$q" -v t="$t" -v b="$blocks" 'BEGIN {
      printf "%d MiB (%d blocks) to %s: qdeflash %.4f s (%.0f blocks/s), tftpd-hpa %.4f s (%.0f blocks/s), ratio %.3f\n",
             mib, b, c, q, b / q, t, b / t, q / t
    }'
    echo "  qdeflash runs: $(sort -g "$work/qdeflash-$client-$mib.txt" | tr '\n' ' ')"
    echo "  tftpd-hpa runs: $(sort -g "$work/tftpd-$client-$mib.txt" | tr '\n' ' ')"
  done
  awk -v mib="$mib" -v b="$blocks" -v q="$(median "$work/qdeflash-cpu-$mib.txt")" \
    -v t="$(median "$work/tftpd-cpu-$mib.txt")" 'BEGIN {
    printf "%d MiB: server CPU time per block, both clients: qdeflash %.2f us, tftpd-hpa %.2f us, ratio %.3f\n",
           mib, q * 1000 / b, t * 1000 / b, q / t
  }'
  rss=$(max "$work/rss-$mib.txt")
  limit=$(((mib << 10) + 4096))
  echo "$mib MiB: qdeflash peak memory $rss KiB (image + 4 MiB = $limit KiB)"
done
