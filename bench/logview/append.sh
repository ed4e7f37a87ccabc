#!/usr/bin/env bash
# Appends 1 MiB of terminal display text to the manager's log and prints how
# long it takes, next to GTK's own multi-line text control for comparison.
#   bench/logview/append.sh [build dir, default build-bench]
# Each run is a process of its own under its own Xvfb, so memory figures do
# not mix. The text control gets less text where it has no line ends (64 KiB
# of HEX, 16 KiB of ASCII): its appends slow down with everything already on
# the line, and a full MiB would take hours.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target bench_logview >/dev/null
bench=$build/bench/logview/bench_logview

run() { xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$@"; }

echo "# 1024-byte reads; 'every' repaints after each append, 'frame' at most every 16 ms"
for kind in hex ascii ascii-lines; do
  for mode in every frame; do
    run log "$kind" 1024 "$mode"
  done
done
run textctrl hex 64 every
run textctrl hex 64 frame
run textctrl ascii 16 every
run textctrl ascii-lines 1024 every
