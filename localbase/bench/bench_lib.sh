# Shared by the localbase benchmarks: a fresh localbase in a scratch folder,
# stopped and removed on exit, with the demo account signed in.
#   start_localbase BINARY PORT: sets work, base, key, pin, lb_pid
#   sign_in_demo: sets token and uid
work=$(mktemp -d /tmp/localbase-bench.XXXXXX)
chmod 755 "$work"
lb_pid=""
cleanup() {
  if [ -n "$lb_pid" ]; then kill "$lb_pid" 2>/dev/null || true; wait "$lb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_localbase() {
  pin=$(printf '%04d' $(( $(od -An -N2 -tu2 /dev/urandom) % 10000 )))
  printf '%s\n' "$pin" | "$1" --data-dir "$work/data" --port "$2" --demo-pin-file - serve >"$work/log" 2>&1 &
  lb_pid=$!
  for _ in $(seq 1 300); do
    [ -s "$work/data/anon-key" ] && curl -s -o /dev/null "http://127.0.0.1:$2/" && break
    sleep 0.2
  done
  base="http://127.0.0.1:$2"
  key=$(cat "$work/data/anon-key")
}

sign_in_demo() {
  local hash session
  hash=$(curl -s -X POST "$base/functions/v1/pin-login" -H "apikey: $key" -H "Authorization: Bearer $key" \
    -d "{\"username\":\"demo\",\"pin\":\"$pin\"}" | jq -r .tokenHash)
  session=$(curl -s -X POST "$base/auth/v1/verify" -H "apikey: $key" -d "{\"type\":\"magiclink\",\"token_hash\":\"$hash\"}")
  token=$(jq -r .access_token <<<"$session")
  uid=$(jq -r .user.id <<<"$session")
}
