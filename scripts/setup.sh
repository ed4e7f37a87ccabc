#!/usr/bin/env bash
# Installs the Debian packages the toolkit needs: scripts/setup.sh installs
# what building and running the programs take; scripts/setup.sh --test adds
# the tools the tests use. Safe to run again: only missing packages are installed.
set -euo pipefail

# Building the programs, and what they run at run time (setcap for an
# install as root, ip for qdesim's namespaces, xdg-open for a device's page).
packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev libgtk-3-dev
  zlib1g-dev nlohmann-json3-dev
  iproute2 libcap2-bin xdg-utils
)

# The tests, benchmarks and fuzzing: the Windows cross build under Wine, the
# GUI tests' X server, the package checks.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick fonts-liberation
  dbus-daemon at-spi2-core python3-pyatspi
  time
  g++-mingw-w64-x86-64 libz-mingw-w64-dev wine64 nsis dpkg-dev
  file lintian desktop-file-utils appstream
  clang-14 libclang-rt-14-dev
)

case ${1:-} in
  --test) packages+=("${test_packages[@]}") ;;
  "") ;;
  *) echo "usage: scripts/setup.sh [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  if [[ $EUID -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "setup: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    sudo_cmd=(sudo)
  fi
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
