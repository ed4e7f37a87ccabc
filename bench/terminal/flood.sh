#!/usr/bin/env bash
# qdesim floods the manager's terminal (RAW, over loopback TCP) with 1 MiB;
# prints, for the HEX and the ASCII display, the time until the last byte is
# shown in the log, the throughput, and the longest stall of the window's
# event loop while receiving. Nothing leaves this machine: the device listens
# on 127.0.0.1 only.
#
#   bench/terminal/flood.sh [BUILD_DIR] [BYTES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
bytes=${2:-1048576}
cmake --build "$build" -j2 --target qdesim terminal_flood_bench >/dev/null
bench=$build/bench/terminal/terminal_flood_bench
qdesim=$build/sim/qdesim

out=$(mktemp)
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$out"
}
trap cleanup EXIT

printf '%-7s %-9s %-9s %-10s %s\n' format bytes seconds MiB/s longest_stall_ms
for format in hex ascii; do
  : >"$out"
  "$qdesim" --role terminal --terminal-bind 127.0.0.1 --terminal-port 0 --terminal-mode flood \
    --terminal-flood "$bytes" --timeout 120 >"$out" 2>&1 &
  pid=$!
  for _ in $(seq 50); do grep -q 'listening on' "$out" && break; sleep 0.1; done
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$out")
  [[ -n $port ]] || { echo "flood.sh: qdesim did not start: $(cat "$out")" >&2; exit 1; }
  figures=$(xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$port" "$format" "$bytes" 2>/dev/null)
  field() { awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print }' <<<"$figures"; }
  [[ $(field shown) == all ]] || echo "flood.sh: $format: $(field shown)" >&2
  printf '%-7s %-9s %-9s %-10s %s\n' "$format" "$(field bytes)" "$(field seconds)" "$(field mib_per_s)" \
    "$(field longest_stall_ms)"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
done
