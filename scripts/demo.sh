#!/usr/bin/env bash
# The toolkit without hardware: three simulated QD-ETH devices and the device
# manager on a small network of network namespaces that this script makes and
# deletes again. Nothing is sent on the machine's own interfaces.
#
#   ./scripts/demo.sh          (as root, or it asks sudo; needs a graphical display)
#
# The network: a switch (a bridge in namespace <prefix>-lan) joins the manager's
# namespace (10.77.0.1) and one namespace per device:
#   10.77.0.11  "Boiler room"     answers the broadcast query; boot loader takes firmware updates
#   10.77.0.12  "Telnet console"  answers the broadcast query; Telnet terminal on port 23
#   10.77.0.13  "Secure link"     answers SSDP; QD-VMPC-KSA terminal on port 23 (key printed below)
# Each device also serves its configuration page on port 80. Closing the
# manager's window stops the devices and deletes the namespaces.
#
# Environment: QDE_BUILD_DIR (default build/) is the tree whose programs run;
# QDE_DEMO_MANAGER replaces the manager by another command (the demo's test
# runs a probe that presses Search); QDE_DEMO_PREFIX names the namespaces.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ $EUID -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "demo: run me as root: I create network namespaces" >&2; exit 1; }
  exec sudo --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR,QDE_BUILD_DIR,QDE_DEMO_MANAGER,QDE_DEMO_PREFIX \
    "$0" "$@"
fi

build=${QDE_BUILD_DIR:-$root/build}
prefix=${QDE_DEMO_PREFIX:-qdedemo$$}
key=4716305928136475   # the QD-VMPC-KSA device's 16-character key

if [[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
  echo "demo: the device manager needs a graphical display (DISPLAY is not set)" >&2
  exit 1
fi
if [[ ${DISPLAY:-} == *[a-z]*:* && ${DISPLAY:-} != unix:* ]]; then
  # A display reached over TCP (ssh -X) is not reachable from inside a network namespace.
  echo "demo: DISPLAY=$DISPLAY is a network display; run the demo on a local one" >&2
  exit 1
fi

# The programs: built on first use.
if [[ ! -x $build/sim/qdesim || ! -x $build/flash/qdeflash || ! -x $build/find/qdefind ||
      ( -z ${QDE_DEMO_MANAGER:-} && ! -x $build/manager/qdemanager ) ]]; then
  "$root/scripts/setup.sh"
  [[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -DQDE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target qdesim qdeflash qdefind qdemanager
fi

# The user at the display runs the manager (and a browser it opens), not root.
run_uid=${SUDO_UID:-0}
run_gid=${SUDO_GID:-0}
run_home=$(getent passwd "$run_uid" | cut -d: -f6)

work=$(mktemp -d /tmp/qde-demo.XXXXXX)
chmod 755 "$work"
device_pids=()

# shellcheck source=lib/netns.sh
source "$root/scripts/lib/netns.sh"

cleanup() {
  local pid
  trap - EXIT INT TERM
  for pid in "${device_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${device_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  qde_netns_cleanup   # also ends whatever else still runs in them (a browser opened by Config)
  rm -rf "$work"
  echo "demo: devices stopped, namespaces ${prefix}-* deleted"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

lan=$prefix-lan
mgr=$prefix-mgr
qde_netns_add "$lan"
ip -n "$lan" link add br0 type bridge mcast_snooping 0   # flood SSDP multicast to every port
ip -n "$lan" link set br0 up

# join NS ADDRESS PORT: the namespace's eth0, plugged into the switch.
join() {
  qde_netns_add "$1"
  ip -n "$lan" link add "$3" type veth peer name eth0 netns "$1"
  ip -n "$lan" link set "$3" master br0 up
  ip -n "$1" addr add "$2/24" dev eth0
  ip -n "$1" link set eth0 up
  ip -n "$1" route add default dev eth0   # broadcasts leave through the switch
}
join "$mgr" 10.77.0.1 port1
if [[ $run_uid != 0 ]]; then
  # The manager binds UDP 23 and runs qdeflash (UDP 67 and 69) as the user:
  # in this namespace only, every port is open to every user.
  ip netns exec "$mgr" sysctl -q -w net.ipv4.ip_unprivileged_port_start=0
fi

# device N NAME MAC ROLES [qdesim options...]
device() {
  local n=$1 name=$2 mac=$3 roles=$4 ns=$prefix-dev$1
  shift 4
  join "$ns" "10.77.0.1$n" "port$((n + 1))"
  ip netns exec "$ns" "$build/sim/qdesim" --role "$roles" --ip "10.77.0.1$n" --mac "$mac" --name "$name" "$@" \
    >"$work/device$n.log" 2>&1 &
  device_pids+=($!)
}
# The terminal devices need qdesim's terminal role; a build without it still
# shows the rest.
terminal=(terminal)
help=$("$build/sim/qdesim" --help)   # (grep -q on a pipe could end qdesim by SIGPIPE first)
if [[ $help != *$'\nRole terminal:'* ]]; then
  echo "demo: this qdesim has no terminal role; the devices serve no terminal" >&2
  terminal=()
fi
with_terminal() { local IFS=,; echo "$*${terminal[*]:+,${terminal[*]}}"; }
device 1 "Boiler room" 02:00:00:77:00:11 discovery,http,bootloader \
  --fw-version 100 --query-version 100 --output "$work/received-firmware.bin" --keep-running
device 2 "Telnet console" 02:00:00:77:00:12 "$(with_terminal discovery http)" \
  --fw-version 110 --query-version 110 ${terminal:+--terminal-mode telnet}
device 3 "Secure link" 02:00:00:77:00:13 "$(with_terminal ssdp http)" \
  --fw-version 1.2.1 --ssdp-server QD-ETH ${terminal:+--terminal-mode ksa --terminal-key "$key"}

# A firmware image to flash: 64 KiB of random bytes.
head -c 65536 /dev/urandom >"$work/demo-firmware.qdf"
chmod 644 "$work/demo-firmware.qdf"

# Every device is up once its roles have said so, and still running.
for n in 1 2 3; do
  for _ in $(seq 50); do
    grep -q '^http: ' "$work/device$n.log" 2>/dev/null && break
    sleep 0.1
  done
  sleep 0.2   # a role started after the page may still fail
  if ! grep -q '^http: ' "$work/device$n.log" || ! kill -0 "${device_pids[n - 1]}" 2>/dev/null; then
    echo "demo: simulated device $n did not start:" >&2
    cat "$work/device$n.log" >&2
    exit 1
  fi
done
echo "demo: simulated devices running as processes ${device_pids[*]}"

cat <<EOF
QD-ETH demo: three simulated devices and the manager, on a network of their own.
  Search        finds "Boiler room" and "Telnet console" (broadcast query) and "Secure link" (SSDP)
  Config        opens a device's page, e.g. http://10.77.0.11 (a browser already running outside
                the demo cannot reach it: close it first, or see the page with
                sudo ip netns exec $mgr curl http://10.77.0.11/)
  Firmware      click "Boiler room", Open... $work/demo-firmware.qdf, then Firmware Update;
                the device's page then shows the image's size and CRC-32
  qdefind       lists the same three devices from the command line:
                sudo ip netns exec $mgr $build/find/qdefind --wait=0.5
EOF
if ((${#terminal[@]})); then
  cat <<EOF
  Terminal      10.77.0.12 port 23, protocol Telnet: whatever you send comes back
                10.77.0.13 port 23, protocol QD-VMPC-KSA, key $key
EOF
fi
echo "Close the manager's window to end the demo."

# For a QDE_DEMO_MANAGER command: the sample image and the KSA device's key.
export QDE_DEMO_FIRMWARE=$work/demo-firmware.qdf QDE_DEMO_KEY=$key
# shellcheck disable=SC2206  # QDE_DEMO_MANAGER is a command line: split it into words
manager=(${QDE_DEMO_MANAGER:-$build/manager/qdemanager})
as_user=()
if [[ $run_uid != 0 ]]; then
  as_user=(setpriv --reuid="$run_uid" --regid="$run_gid" --init-groups
           env HOME="$run_home" USER="$(id -nu "$run_uid")" LOGNAME="$(id -nu "$run_uid")")
  if [[ -z ${XAUTHORITY:-} && -f $run_home/.Xauthority ]]; then export XAUTHORITY=$run_home/.Xauthority; fi
fi
status=0
# The About logo (qdep.qdp) is read from the working directory.
(cd "$root/manager" && ip netns exec "$mgr" "${as_user[@]}" "${manager[@]}") || status=$?
if [[ -s $work/received-firmware.bin ]]; then
  echo "demo: \"Boiler room\" received $(stat -c %s "$work/received-firmware.bin") bytes of firmware"
fi
exit $status
