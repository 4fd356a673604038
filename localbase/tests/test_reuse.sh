#!/usr/bin/env bash
# What the server keeps from one request for the next never changes an
# answer: statements prepared on its database connections (from the first
# request of a fresh server on, past the number a connection keeps, and for
# every caller alike), tokens remembered as valid (until they expire), and
# the access log it writes in batches (every line, soon, and all at a stop).
. "$(dirname "$0")/lib.sh"
start_own

json=(-H 'Content-Type: application/json')
rep=(-H 'Prefer: return=representation')

# The first statements of a fresh connection, in a request that fails before
# its commit: what was not prepared is not run by name afterwards. Requests
# one after another take the same connection.
for want in "400 22P02" "400 22P02"; do
  req GET '/rest/v1/tier_policies?select=tier&max_active_nodes=eq.many'
  check "a read with a bad value" "$status $(jq -r .code <<<"$body")" "$want"
done
req GET '/rest/v1/tier_policies?select=tier&order=tier'
check "a read after it" "$status $(jq -r 'map(.tier) | join(",")' <<<"$body")" "200 free,pro"

new_user 3141
sign_in "$user_name" 3141
a_id=$user_id a_token=$token
make_board "$a_token" "$a_id"
a_board=$board_id

# A statement prepared in a transaction that failed is still there.
id=$(cat /proc/sys/kernel/random/uuid)
for want in 201 409 409; do
  as "$a_token" POST /rest/v1/cards "${json[@]}" -d "$(card_json "$a_board" same | jq -c --arg id "$id" '.id = $id')"
  check "an insert of card $id" "$status" "$want"
done
as "$a_token" POST /rest/v1/cards "${json[@]}" -d "$(card_json "$a_board" other)"
check "the same insert of another card" "$status" 201

# More statements than a connection keeps (each order a statement of its
# own), then the first ones again after they were let go.
as "$a_token" GET "/rest/v1/cards?select=*&limit=1"
shapes=()
for column in $(jq -r '.[0] | keys[]' <<<"$body"); do
  for way in asc.nullsfirst asc.nullslast desc.nullsfirst desc.nullslast; do shapes+=("$column.$way"); done
done
for order in "${shapes[@]}" "${shapes[@]:0:10}"; do
  as "$a_token" GET "/rest/v1/cards?select=title&board_id=eq.$a_board&order=$order"
  echo "$status:$(jq -r 'map(.title) | sort | join(",")' <<<"$body")"
done > "$scratch/answers"
check "${#shapes[@]} orders, then the first 10 again" "$(sort "$scratch/answers" | uniq -c | awk '{print $1, $2}')" \
  "$(( ${#shapes[@]} + 10 )) 200:other,same"
req GET '/rest/v1/tier_policies?select=tier&max_active_nodes=eq.many'
check "the first reads of all again" "$status $(jq -r .code <<<"$body")" "400 22P02"
req GET '/rest/v1/tier_policies?select=tier&order=tier'
check "the first reads of all again" "$status $(jq -r 'map(.tier) | join(",")' <<<"$body")" "200 free,pro"

# The same statements for every caller: after A's reads (past the few
# executions after which PostgreSQL may plan a statement once for all
# values), B reads the same and sees only its own.
for _ in $(seq 1 8); do as "$a_token" GET '/rest/v1/cards?select=title'; done
check "A's cards" "$(jq -r 'map(.title) | sort | join(",")' <<<"$body")" "other,same"
new_user 2718
sign_in "$user_name" 2718
as "$token" GET '/rest/v1/cards?select=title'
check "B reads the same after A" "$status $body" "200 []"
as "$token" GET '/rest/v1/boards?select=user_id'
check "B's boards" "$status $body" "200 []"

# A remembered token and key stop working when they expire.
soon=$(( $(date +%s) + 2 ))
short=$(sign_jwt "{\"sub\":\"$a_id\",\"role\":\"authenticated\",\"exp\":$soon}")
short_key=$(sign_jwt "{\"role\":\"anon\",\"exp\":$soon}")
as "$short" GET '/rest/v1/boards?select=id'
check "a token before it expires" "$status" 200
code=$(curl -s -o /dev/null -w '%{http_code}' -H "apikey: $short_key" "$B/rest/v1/tier_policies")
check "a key before it expires" "$code" 200
while [ "$(date +%s)" -le "$soon" ]; do sleep 0.2; done
as "$short" GET '/rest/v1/boards?select=id'
check "the token once expired" "$status $(jq -r .code <<<"$body")" "401 PGRST303"
code=$(curl -s -o /dev/null -w '%{http_code}' -H "apikey: $short_key" "$B/rest/v1/tier_policies")
check "the key once expired" "$code" 401

# The access log: a request's line within a second; at a stop, every line.
log="$scratch/own.start.log"
curl -s -o /dev/null -H "apikey: $K" "$B/log-probe"
for _ in $(seq 1 10); do grep -q '^GET /log-probe 404$' "$log" && break; sleep 0.1; done
check "a request's line" "$(grep -c '^GET /log-probe 404$' "$log")" 1
for i in $(seq 1 50); do printf 'url = "%s/log-burst-%s"\noutput = /dev/null\n' "$B" "$i"; done > "$scratch/burst"
curl -s -H "apikey: $K" -K "$scratch/burst"
stop_own
check "the lines of 50 requests just before a stop" "$(grep -c '^GET /log-burst-[0-9]* 404$' "$log")" 50

finish
