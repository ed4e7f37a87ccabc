#!/usr/bin/env bash
# Frames per second of each VMPC link protocol (build + receive of a 64-byte
# payload), key schedule cost and keystream bytes per second.
# Usage: bench/terminal/engine.sh [build dir, default build-bench]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:-$root/build-bench}
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQDE_BUILD_MANAGER=OFF >/dev/null
cmake --build "$dir" -j2 --target bench_terminal_engine >/dev/null
"$dir/bench/terminal/bench_terminal_engine" --benchmark_min_time=0.5
