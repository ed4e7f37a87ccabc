#!/usr/bin/env bash
# Installs what is missing, builds the toolkit twice (plain, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in both.
# Run as root: the netns tests create network namespaces; gui tests start Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --test

# As root every capability is there, so a test that would skip fails instead.
if [[ $EUID -eq 0 ]]; then export QDE_STRICT=1; fi

# Tests on (run.sh may have turned them off in build/), and no warning passes.
"$root/scripts/build.sh" "$root/build" -DQDE_BUILD_TESTS=ON -DQDE_WERROR=ON
"$root/scripts/build.sh" "$root/build-asan" -DQDE_BUILD_TESTS=ON -DQDE_WERROR=ON -DQDE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

status=0
for dir in build build-asan; do
  echo "=== tests: $dir"
  (cd "$root/$dir" && ctest --output-on-failure -j2) || status=1
done
exit $status
