#!/usr/bin/env bash
# Started as root, the database runs as the postgres account: a data directory
# under a folder that account cannot enter is refused up front, naming the
# folder and what to do, instead of an initdb failure with an empty log.
. "$(dirname "$0")/lib.sh"
[ "$(id -u)" -eq 0 ] && getent passwd postgres >/dev/null \
  || { echo "SKIP: needs root and the postgres account"; exit 77; }

closed="$scratch/closed"
mkdir -m 700 "$closed"
out=$("$lb_bin" --data-dir "$closed/lb" --port $((20000 + RANDOM % 20000)) serve 2>&1)
check "refused" "$?" 1
check_match "names the folder" "$out" "cannot enter $closed on the way to $closed/lb/pg"
check_match "says what to do" "$out" "setfacl -m u:postgres:x $closed \\(or chmod o\\+x $closed\\)\$"
[ ! -e "$closed/lb/pg/PG_VERSION" ] && pass "no cluster made" || fail "a cluster was made"

# Let through (search only, as the message says), the same directory starts.
setfacl -m u:postgres:x "$closed" 2>/dev/null || chmod 711 "$closed"
rm -rf "$closed/lb"
data_dir="$closed/lb"
"$lb_bin" --data-dir "$data_dir" add-user "t$(openssl rand -hex 4)" --email x@example.test --tier free \
  <<<"1234" >"$scratch/add.out" 2>&1
check "starts once the folder can be passed" "$?" 0

finish
