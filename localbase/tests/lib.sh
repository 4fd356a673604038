# Shared helpers of the localbase tests: run inside scripts/with-test-services.sh,
# which exports where the running localbase is. Source this file first.
set -uo pipefail

if [ -z "${CORVANE_TEST_BACKEND_URL:-}" ] || [ -z "${CORVANE_TEST_ANON_KEY:-}" ] \
   || [ -z "${CORVANE_TEST_LOCALBASE:-}" ] || [ -z "${CORVANE_TEST_LOCALBASE_DATA:-}" ]; then
  echo "SKIP: no running localbase (run under scripts/with-test-services.sh)"
  exit 77
fi
for tool in curl jq openssl sha256sum; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

# The harness may name the binary relative to where it was started, which is
# not the test's folder; the binary CTest built is the same program.
lb_bin=$CORVANE_TEST_LOCALBASE
[ -x "$lb_bin" ] || lb_bin=${LOCALBASE_BINARY:-$lb_bin}

B=$CORVANE_TEST_BACKEND_URL
K=$CORVANE_TEST_ANON_KEY
data_dir=$CORVANE_TEST_LOCALBASE_DATA
failures=0
scratch=$(mktemp -d)
chmod 755 "$scratch"
own_pid=""
trap '[ -z "$own_pid" ] || stop_own; rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# check DESCRIPTION ACTUAL EXPECTED
check() {
  if [ "$2" == "$3" ]; then pass "$1"; else fail "$1: got '$2', expected '$3'"; fi
}

# check_match DESCRIPTION ACTUAL EXTENDED-REGEX
check_match() {
  if [[ "$2" =~ $3 ]]; then pass "$1"; else fail "$1: '$2' does not match /$3/"; fi
}

finish() {
  if [ "$failures" -gt 0 ]; then echo "$failures check(s) failed"; exit 1; fi
  echo "all checks passed"
  exit 0
}

# req METHOD PATH [curl args...]: sets $status and $body (apikey always sent).
req() {
  local method=$1 path=$2; shift 2
  body=$(curl -s -X "$method" "$B$path" -H "apikey: $K" -o "$scratch/body" -w '%{http_code}' "$@" && cat "$scratch/body")
  status=${body:0:3}
  body=${body:3}
}

# new_user PIN [TIER]: makes an account with a fresh name; sets $user_name and $user_id.
new_user() {
  user_name="t$(openssl rand -hex 6)"
  user_id=$(printf '%s\n' "$1" | "$lb_bin" --data-dir "$data_dir" \
    add-user "$user_name" --email "$user_name@example.test" --tier "${2:-free}") \
    || { echo "FAIL: add-user $user_name"; exit 1; }
}

# pin_login USERNAME PIN: the pin-login answer in $body.
pin_login() {
  req POST /functions/v1/pin-login -H "Authorization: Bearer $K" -H 'Content-Type: application/json' \
    -d "{\"username\":\"$1\",\"pin\":\"$2\"}"
}

# sign_in USERNAME PIN: a full sign-in; sets $session, $token and $refresh.
sign_in() {
  pin_login "$1" "$2"
  local hash; hash=$(jq -r '.tokenHash // empty' <<<"$body")
  [ -n "$hash" ] || { echo "FAIL: pin-login for $1 gave $body"; exit 1; }
  req POST /auth/v1/verify -H 'Content-Type: application/json' -d "{\"type\":\"magiclink\",\"token_hash\":\"$hash\"}"
  [ "$status" == 200 ] || { echo "FAIL: verify gave $status $body"; exit 1; }
  session=$body
  token=$(jq -r .access_token <<<"$session")
  refresh=$(jq -r .refresh_token <<<"$session")
}

# as TOKEN METHOD PATH [curl args...]: a request carrying the user's token.
as() {
  local t=$1; shift
  local method=$1 path=$2; shift 2
  req "$method" "$path" -H "Authorization: Bearer $t" "$@"
}

# sign_jwt CLAIMS [SECRET]: an HS256 JWT signed with this data directory's
# secret (or another), for tokens the service never hands out.
sign_jwt() {
  local secret=${2:-$(tr -d '\n' < "$data_dir/jwt-secret")}
  local b64='openssl base64 -A | tr "+/" "-_" | tr -d "="'
  local header payload sig
  header=$(printf '%s' '{"alg":"HS256","typ":"JWT"}' | eval "$b64")
  payload=$(printf '%s' "$1" | eval "$b64")
  sig=$(printf '%s' "$header.$payload" | openssl dgst -sha256 -hmac "$secret" -binary | eval "$b64")
  printf '%s' "$header.$payload.$sig"
}

# sql STATEMENT: runs SQL as the cluster's superuser through the data
# directory's socket, to age tokens and locks without waiting for the clock.
sql() {
  "${PSQL:-/usr/lib/postgresql/15/bin/psql}" -h "$data_dir/run" -U localbase -d postgres \
    -qtAX -v ON_ERROR_STOP=1 -c "$1"
}

# make_board TOKEN USER_ID: inserts a board; sets $board_id.
make_board() {
  as "$1" POST '/rest/v1/boards?select=*' -H 'Content-Type: application/json' \
    -H 'Prefer: return=representation' -H 'Accept: application/vnd.pgrst.object+json' \
    -d "{\"user_id\":\"$2\",\"title\":\"My Canvas\",\"viewport\":{\"x\":0,\"y\":0,\"zoom\":1}}"
  board_id=$(jq -r '.id // empty' <<<"$body")
  [ -n "$board_id" ] || { echo "FAIL: board insert gave $status $body"; exit 1; }
}

# card_json BOARD_ID TITLE [EXPIRES]: an insert body as the client writes it.
card_json() {
  printf '{"board_id":"%s","type":"text","title":"%s","content":{"text":"hello"},"position":{"x":0,"y":0},"size":{"width":260,"height":100},"expires_at":"%s","is_active":true,"reactivation_count":0,"auto_expired_due_to_downgrade":false}' \
    "$1" "$2" "${3:-2099-01-01T00:00:00Z}"
}

# free_port: a loopback port no server answers on: one of the 30 above
# CORVANE_TEST_PORT when it is set (a harness sharing the machine keeps to
# its own range), else one between 20000 and 40000.
free_port() {
  local port
  for _ in $(seq 1 100); do
    if [ -n "${CORVANE_TEST_PORT:-}" ]; then port=$((CORVANE_TEST_PORT + 1 + RANDOM % 30)); else port=$((20000 + RANDOM % 20000)); fi
    curl -s -o /dev/null "http://127.0.0.1:$port/" || { echo "$port"; return 0; }
  done
  return 1
}

# start_own: a private localbase of this test on its own data directory and a
# free port, for checks that watch the server process or restart it. Points
# B, K and data_dir at it; sets own_pid. Started again on the same data by a
# second call after stop_own.
start_own() {
  data_dir="$scratch/own"
  local attempt
  for attempt in 1 2 3 4 5; do
    # A port chosen here may meanwhile serve as the local end of some
    # connection (the ephemeral range may cover it): then another one.
    [ -n "${own_port:-}" ] && [ "$attempt" == 1 ] || own_port=$(free_port)
    rm -f "$data_dir/anon-key"
    : > "$scratch/own.start.log"
    # own_files: an open-file limit for the server (its connection budget follows from it).
    ( [ -z "${own_files:-}" ] || ulimit -n "$own_files"
      exec "$lb_bin" --data-dir "$data_dir" --port "$own_port" serve >>"$scratch/own.start.log" 2>&1 ) &
    own_pid=$!
    for _ in $(seq 1 300); do
      [ -s "$data_dir/anon-key" ] && curl -s -o /dev/null "http://127.0.0.1:$own_port/" && break
      kill -0 "$own_pid" 2>/dev/null || break
      sleep 0.2
    done
    cat "$scratch/own.start.log" >> "$scratch/own.log"
    kill -0 "$own_pid" 2>/dev/null && break
    wait "$own_pid" 2>/dev/null
    grep -q 'cannot listen' "$scratch/own.start.log" || break
  done
  kill -0 "$own_pid" 2>/dev/null || { cat "$scratch/own.log"; echo "FAIL: own localbase did not start"; exit 1; }
  B="http://127.0.0.1:$own_port"
  K=$(cat "$data_dir/anon-key")
}

stop_own() {
  kill "$own_pid" 2>/dev/null
  wait "$own_pid" 2>/dev/null
  own_pid=""
}

# proc_field NAME FILE: a number from the own server's /proc/PID/FILE (e.g. VmHWM in status, wchar in io).
proc_field() {
  awk -v n="$1:" '$1 == n {print $2}' "/proc/$own_pid/$2"
}
