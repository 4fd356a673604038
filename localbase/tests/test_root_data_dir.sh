#!/usr/bin/env bash
# Started as root, the database runs as the postgres account, which cannot
# pass through a folder closed to others (root's home is 0700). The folder is
# left as it is: the cluster of such a data directory lives under
# /var/lib/corvane-localbase, tied to it by the id in its cluster-id file, and
# its accounts survive a restart of the server.
. "$(dirname "$0")/lib.sh"
[ "$(id -u)" -eq 0 ] && getent passwd postgres >/dev/null \
  || { echo "SKIP: needs root and the postgres account"; exit 77; }

closed="$scratch/closed"
mkdir -m 700 "$closed"
data_dir="$closed/lb"
cluster=""
cleanup_cluster() { [ -z "$cluster" ] || rm -rf "$cluster"; }
trap '[ -z "$own_pid" ] || stop_own; cleanup_cluster; rm -rf "$scratch"' EXIT

name="r$(openssl rand -hex 4)"
printf '4321\n' | "$lb_bin" --data-dir "$data_dir" add-user "$name" >"$scratch/add.out" 2>&1
check "add-user under a closed folder" "$?" 0
id=$(cat "$data_dir/cluster-id" 2>/dev/null)
check_match "the data directory names its cluster" "$id" "^[0-9a-f]{32}$"
cluster="/var/lib/corvane-localbase/$id"
check "the cluster lives under /var/lib" "$(stat -c %U "$cluster/pg/PG_VERSION" 2>&1)" postgres
check "the closed folder stays closed" "$(stat -c %a "$closed")" 700
[ ! -e "$data_dir/pg/PG_VERSION" ] && pass "no cluster inside the data directory" || fail "a cluster inside"

# serve the same data directory twice: the account made before is there each time.
run_own() {
  own_port=${own_port:-$(free_port)}
  rm -f "$data_dir/anon-key"
  "$lb_bin" --data-dir "$data_dir" --port "$own_port" serve >>"$scratch/own.log" 2>&1 &
  own_pid=$!
  for _ in $(seq 1 300); do
    [ -s "$data_dir/anon-key" ] && curl -s -o /dev/null "http://127.0.0.1:$own_port/" && break
    kill -0 "$own_pid" 2>/dev/null || { cat "$scratch/own.log"; fail "serve did not start"; finish; }
    sleep 0.2
  done
  B="http://127.0.0.1:$own_port"
  K=$(cat "$data_dir/anon-key")
}
for round in first second; do
  run_own
  sign_in "$name" 4321
  pass "$round start: the account signs in"
  stop_own
done
check "one cluster for the data directory" "$(cat "$data_dir/cluster-id")" "$id"
pgrep -f "postgres -D $cluster/pg" >/dev/null && fail "its database still runs" || pass "its database stopped"

finish
