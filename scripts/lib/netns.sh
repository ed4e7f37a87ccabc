# Sourced by benchmark and demo scripts: network namespaces of the script's own.
#   qde_netns_add NAME                 create (and register for clean-up)
#   qde_veth NS_A IF_A CIDR_A NS_B IF_B CIDR_B [noroute]
#   qde_netns_cleanup                  delete every namespace this script made
# Broadcasts leave only through the veth: each namespace's default route is its end.

QDE_NETNS_LIST=()

qde_netns_add() {
  ip netns del "$1" 2>/dev/null || true
  ip netns add "$1"
  ip -n "$1" link set lo up
  QDE_NETNS_LIST+=("$1")
}

qde_veth() {
  local a=$1 aif=$2 acidr=$3 b=$4 bif=$5 bcidr=$6 noroute=${7:-}
  ip -n "$a" link add "$aif" type veth peer name "$bif" netns "$b"
  ip -n "$a" addr add "$acidr" dev "$aif"
  ip -n "$b" addr add "$bcidr" dev "$bif"
  ip -n "$a" link set "$aif" up
  ip -n "$b" link set "$bif" up
  if [[ -z $noroute ]]; then
    ip -n "$a" route add default dev "$aif"
    ip -n "$b" route add default dev "$bif"
  fi
}

qde_netns_cleanup() {
  local ns pid
  for ns in "${QDE_NETNS_LIST[@]}"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
  done
  QDE_NETNS_LIST=()
}
