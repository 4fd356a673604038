#!/usr/bin/env bash
# The desktop program's card list (50 cards, about 37 KB of JSON) read from a
# fresh localbase over loopback at 1, 8 and 32 clients, beside pgbench on the
# same cluster running the same SQL: as localbase's four statements (begin,
# the caller's claims, the read, commit), as the same work in one round
# trip, and as the four statements prepared once per connection with the
# claims and the board bound as values (as localbase sends them, though in
# four round trips). Prints the rates and localbase's rate divided by the
# one-round-trip rate and by the prepared rate. Then pin-login's rate with 16
# at a time, and the median time of a public object read beside those 16
# sign-ins.
#   usage: card_bench.sh [LOCALBASE_BINARY] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build/localbase/localbase}
seconds=${2:-5}
load=$(dirname "$bin")/localbase_http_load
port=${BENCH_PORT:-54431}
pgbin=/usr/lib/postgresql/15/bin
. "$here/bench_lib.sh"
[ -x "$load" ] || { echo "build the target localbase_http_load first" >&2; exit 2; }
start_localbase "$bin" "$port"
sign_in_demo
auth=(-H "apikey: $key" -H "Authorization: Bearer $token")
board=$(curl -s -X POST "$base/rest/v1/boards?select=id" "${auth[@]}" -H 'Prefer: return=representation' \
  -H 'Accept: application/vnd.pgrst.object+json' -d '{}' | jq -r .id)
text=$(head -c 175 /dev/zero | tr '\0' 'x')
cards=$(jq -c -n --arg b "$board" --arg t "$text" \
  '[range(50) | {board_id: $b, type: "text", title: "card \(.)", content: {text: $t}, is_active: false,
                 expires_at: "2099-01-01T00:00:00Z"}]')
curl -s -o /dev/null -X POST "$base/rest/v1/cards" "${auth[@]}" -H 'Content-Type: application/json' -d "$cards"
path="/rest/v1/cards?select=*&board_id=eq.$board&order=created_at.asc"
bytes=$(curl -s "$base$path" "${auth[@]}" | wc -c)
echo "card list: $(curl -s "$base$path" "${auth[@]}" | jq length) cards, $bytes bytes"

# The statements localbase sends for this request (its SQL as it builds it
# for a list): with the values written in (the claims are the token's
# payload), or as pgbench variables, which its prepared mode binds.
claims=$(cut -d. -f2 <<<"$token" | tr '_-' '/+' | { read -r p; printf '%s%s' "$p" "$(printf '%*s' $(( (4 - ${#p} % 4) % 4 )) '' | tr ' ' '=')"; } | base64 -d)
read_sql() { echo "with _src as (select _t.* from public.\"cards\" as _t where _t.\"board_id\" = $1::uuid order by _t.\"created_at\" asc) select coalesce(json_agg(_r), '[]')::text, count(*), null::text from _src _r"; }
claims_sql() { echo "select set_config('role', 'authenticated', true), set_config('request.jwt.claims', $1, true), set_config('request.method', 'GET', true), set_config('request.path', '/rest/v1/cards', true)"; }
four='begin isolation level read committed read only;\n%s;\n%s;\ncommit;\n'
printf "$four" "$(claims_sql "'$claims'")" "$(read_sql "'$board'")" > "$work/four.sql"
printf 'begin isolation level read committed read only \\; %s \\; %s \\; commit;\n' "$(claims_sql "'$claims'")" \
  "$(read_sql "'$board'")" > "$work/one.sql"
printf "$four" "$(claims_sql :claims)" "$(read_sql :board)" > "$work/prepared.sql"
pgbench_rate() { # pgbench_rate SCRIPT CLIENTS [MODE]: transactions a second
  "$pgbin/pgbench" -h "$work/data/run" -p 5432 -U authenticator -n -M "${3:-simple}" -D "claims=$claims" -D "board=$board" \
    -f "$1" -c "$2" -j "$(( $2 < 2 ? 1 : 2 ))" -T "$seconds" postgres 2>/dev/null | sed -n 's/^tps = \([0-9.]*\).*/\1/p' | cut -d. -f1
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-8s %12s %18s %22s %18s %8s %8s\n' clients "localbase/s" "pgbench 4 stmts/s" "pgbench 1 round trip/s" \
  "pgbench prepared/s" "÷ 1 rt" "÷ prep"
for c in 1 8 32; do
  lb=$("$load" "$port" "$path" "$seconds" "$c" "apikey: $key" "Authorization: Bearer $token" | sed -n 's/.* rate \([0-9]*\) .*/\1/p')
  four=$(pgbench_rate "$work/four.sql" "$c")
  one=$(pgbench_rate "$work/one.sql" "$c")
  prepared=$(pgbench_rate "$work/prepared.sql" "$c" prepared)
  printf '%-8s %12s %18s %22s %18s %8s %8s\n' "$c" "$lb" "$four" "$one" "$prepared" "$(ratio "$lb" "$one")" \
    "$(ratio "$lb" "$prepared")"
done

# pin-login: 16 at a time for a while, beside one client reading a public object.
printf 'public bytes' > "$work/obj"
curl -s -o /dev/null -X POST "$base/storage/v1/object/user-files/uploads/$uid/bench/obj.txt" "${auth[@]}" \
  -F "=@$work/obj;type=text/plain"
login() {
  local end=$((SECONDS + $1)) n=0
  while [ $SECONDS -lt $end ]; do
    curl -s -o /dev/null -X POST "$base/functions/v1/pin-login" -H "apikey: $key" -H "Authorization: Bearer $key" \
      -d "{\"username\":\"demo\",\"pin\":\"$pin\"}"
    n=$((n + 1))
  done
  echo "$n"
}
export -f login
export base key pin
start=$(date +%s.%N)
seq 1 16 | xargs -P 16 -I{} bash -c "login $seconds" > "$work/logins" &
logins=$!
"$load" "$port" "/storage/v1/object/public/user-files/uploads/$uid/bench/obj.txt" "$seconds" 1 > "$work/public"
wait "$logins"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" '{ n += $1 } END { printf "pin-login, 16 at a time: %.1f/s\n", n / (e - s) }' "$work/logins"
echo "public object read beside them: $(sed -n 's/.*p50_ms \([0-9.]*\) p95_ms \([0-9.]*\).*/median \1 ms, 95th \2 ms/p' "$work/public")"
