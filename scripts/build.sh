#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [DIR [cmake options...]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true
# The configure step's status lines are left out; its warnings and errors are shown.
cmake -S "$root" -B "$dir" "$@" | sed -u '/^-- /d'
cmake --build "$dir" -j"$(nproc)"
