#!/usr/bin/env bash
# Builds the libFuzzer tree (clang, AddressSanitizer, UBSan) and runs every
# fuzz target, or the ones named, for a given time each; prints executions per
# second, coverage and crashes. Inputs that add coverage collect in the build
# tree (<dir>/fuzz-corpus, kept between runs); crash inputs land in
# <dir>/fuzz-crashes: fix the fault, then copy the input to
# fuzz/regressions/<target>/ so that the test run replays it for good.
# Usage: bench/fuzz.sh [-t seconds per target, default 60] [-j targets at a time, default 1]
#                      [-d build dir, default build-fuzz] [-r: only print the last runs' figures]
#                      [target ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60 jobs=1 dir=$root/build-fuzz report_only=0
while getopts "t:j:d:r" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    d) dir=$OPTARG ;;
    r) report_only=1 ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

all=(flash_address flash_bootp flash_tftp flash_engine discovery_reply discovery_ssdp
     terminal_frames terminal_telnet terminal_entry terminal_page firmware_output sim_readers)
targets=("${@:-${all[@]}}")

if ((!report_only)); then
cmake -S "$root" -B "$dir" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQDE_FUZZ=ON \
      -DQDE_BUILD_MANAGER=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j2 --target "${targets[@]/#/fuzz_}" >/dev/null
fi

# Longest input per target: what the reader can receive at most, or what a
# script needs; libFuzzer's default elsewhere.
max_len() {
  case $1 in
    flash_bootp) echo 700 ;;            # the engine's packet buffer
    discovery_reply) echo 257 ;;        # the ARP flag and the 256-byte receive buffer
    discovery_ssdp) echo 10240 ;;       # the SSDP receive buffer
    flash_address) echo 256 ;;
    *) echo 4096 ;;
  esac
}

run_one() {
  local t=$1 work=$dir/fuzz-corpus/$1 crashes=$dir/fuzz-crashes/$1/ log=$dir/fuzz-logs/$1.log
  mkdir -p "$work" "$crashes" "$(dirname "$log")"
  local seeds=("$root/fuzz/corpus/$t")
  [[ -d $root/fuzz/regressions/$t ]] && seeds+=("$root/fuzz/regressions/$t")
  # The engine's own failure lines (for scripted socket failures) are noise here.
  nice -n 10 "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 \
      -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$crashes" "$work" "${seeds[@]}" 2>&1 |
    grep -v -e '^Cannot allocate socket$' -e '^scripted failure$' >"$log" || true
}

report() {
  local t=$1 log=$dir/fuzz-logs/$1.log
  local last total runs speed found took
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  total=$(grep -oE 'Loaded 1 modules +\(([0-9]+) inline 8-bit counters' "$log" | grep -oE '[0-9]+ inline' | grep -oE '[0-9]+' || echo '?')
  runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
  speed=$(grep -oE 'stat::average_exec_per_sec: +[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
  found=$(find "$dir/fuzz-crashes/$t" -type f | wc -l)
  took=$(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "$log" | grep -oE '[0-9]+ second' | grep -oE '[0-9]+' || echo '?')
  printf '%-17s %6ss %11s %9s %7s/%-6s %6s %6s %7s\n' "$t" "$took" "$runs" "$speed" \
    "$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || echo '?')" "$total" \
    "$(grep -oE 'ft: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || echo '?')" \
    "$(grep -oE 'corp: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || echo '?')" "$found"
  if grep -qE '^==[0-9]+==ERROR|invariant broken|deadly signal|ERROR: libFuzzer' "$log"; then
    grep -E 'invariant broken|^==[0-9]+==ERROR|SUMMARY|Test unit written' "$log" | sed 's/^/    /'
  fi
}

if ((!report_only)); then
  running=0
  for t in "${targets[@]}"; do
    run_one "$t" &
    running=$((running + 1))
    if ((running >= jobs)); then wait -n; running=$((running - 1)); fi
  done
  wait
fi

printf '%-17s %7s %11s %9s %14s %6s %6s %7s\n' target time runs exec/s "cov/counters" ft corpus crashes
for t in "${targets[@]}"; do report "$t"; done
