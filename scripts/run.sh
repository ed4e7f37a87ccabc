#!/usr/bin/env bash
# Installs what is missing, builds the toolkit and starts the device manager.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DQDE_BUILD_TESTS=OFF
if [[ -x $root/build/manager/qdemanager ]]; then
  if [[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
    echo "qdemanager needs a graphical display (DISPLAY is not set); qdeflash is at $root/build/flash/qdeflash" >&2
    exit 1
  fi
  cd "$root/manager"   # the About dialog's logo, qdep.qdp, is read from the working directory
  exec "$root/build/manager/qdemanager"
fi
exec "$root/build/flash/qdeflash" --help
