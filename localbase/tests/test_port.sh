#!/usr/bin/env bash
# A second localbase refuses a port that one already serves, instead of
# sharing its connections with it.
. "$(dirname "$0")/lib.sh"

port=${B##*:}
chmod 711 "$scratch" # run as root, the cluster's own account must reach its folder
out=$(timeout 120 "$lb_bin" --data-dir "$scratch/second" --port "$port" serve 2>&1)
code=$?
check "second localbase on port $port exits with an error" "$code" 1
check_match "it says why" "$out" "cannot listen on 127.0.0.1:$port"
check "it published no key" "$([ -e "$scratch/second/anon-key" ] && echo yes || echo no)" no

finish
