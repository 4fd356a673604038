#!/usr/bin/env bash
# Hostile request shapes against the shared server: JSON nested past the limit
# or holding NUL, bodies where a route reads none, Range outside objects, long
# request lines, and the active-card limit on another user's board.
. "$(dirname "$0")/lib.sh"

json=(-H 'Content-Type: application/json')
new_user 4821
sign_in "$user_name" 4821
a_id=$user_id a_token=$token a_name=$user_name
make_board "$a_token" "$a_id"
a_board=$board_id

# nest N OPEN CLOSE: N levels of brackets around 1.
nest() { printf "%${1}s" | tr ' ' "$2"; printf 1; printf "%${1}s" | tr ' ' "$3"; }

# JSON nested far past the limit is refused by every route that reads JSON,
# and the server keeps answering.
deep=$(nest 50000 '[' ']')
printf '{"p_username":%s}' "$deep" > "$scratch/deep-rpc.json"
printf '{"user_id":"%s","viewport":%s}' "$a_id" "$deep" > "$scratch/deep-board.json"
printf '%s' "$(nest 50000 '{"a":' '}')" > "$scratch/deep-object.json"
printf '%s' "$(nest 2500 '{"a":' '}')" > "$scratch/deep-small.json" # under pin-login's 16 KiB
while IFS='|' read -r auth path file want; do
  t=$K; [ "$auth" == user ] && t=$a_token
  as "$t" POST "$path" "${json[@]}" --data-binary "@$scratch/$file"
  check "deep JSON to $path" "$status $(jq -r "$want" <<<"$body" 2>/dev/null)" "400 $(jq -r "$want" <<<'{"code":"PGRST102","statusCode":"400","success":false,"error_code":"bad_json"}')"
  code=$(curl -s -o /dev/null -w '%{http_code}' "$B/")
  check "server answers after deep JSON to $path" "$code" 200
done <<'CASES'
anon|/rest/v1/rpc/verify_user_pin|deep-rpc.json|.code
user|/rest/v1/boards|deep-board.json|.code
anon|/functions/v1/pin-login|deep-small.json|.success
anon|/auth/v1/verify|deep-object.json|.error_code
user|/storage/v1/object/list/user-files|deep-object.json|.statusCode
CASES
# The limit itself: 64 levels are a value like any other, 65 are refused.
as "$a_token" POST /rest/v1/boards "${json[@]}" -d "{\"viewport\":$(nest 63 '[' ']')}"
check "64 levels of JSON" "$status" 201
as "$a_token" POST /rest/v1/boards "${json[@]}" -d "{\"viewport\":$(nest 64 '[' ']')}"
check "65 levels of JSON" "$status $(jq -r .code <<<"$body")" "400 PGRST102"
# A token's own JSON is held to the same limit (its signature is checked after).
deep_token="$(printf '%s' "$(nest 3000 '[' ']')" | openssl base64 -A | tr '+/' '-_' | tr -d '=').e30.x"
as "$deep_token" GET /rest/v1/boards
check "deeply nested token header" "$status" 401

# A NUL inside a string would reach SQL cut short: refused.
pin_login "$a_name\\u0000zzz" 4821
check "NUL in the pin-login username" "$status $(jq -r .code <<<"$body")" "400 invalid_request"
as "$a_token" PATCH "/rest/v1/boards?id=eq.$a_board" "${json[@]}" -d '{"title":"a\u0000b"}'
check "NUL in a column value" "$status $(jq -r .code <<<"$body")" "400 PGRST102"
as "$a_token" POST /rest/v1/rpc/verify_user_pin "${json[@]}" -d "{\"p_username\":\"$a_name\\u0000x\",\"p_pin\":\"4821\"}"
check "NUL in an rpc argument" "$status" 400

# Routes that read no body refuse one; chunked bodies count like any other.
while IFS='|' read -r method path extra; do
  code=$(curl -s -o "$scratch/out" -w '%{http_code}' -X "$method" "$B$path" -H "apikey: $K" \
    -H "Authorization: Bearer $K" "${json[@]}" $extra --data-binary '{"x":1}')
  check "$method $path with a body" "$code" 413
done <<'CASES'
GET|/rest/v1/tier_policies|
PUT|/rest/v1/boards|
PUT|/rest/v1/boards|-HTransfer-Encoding:chunked
GET|/storage/v1/object/public/user-files/x|
CASES

# Range applies to stored objects only; elsewhere, or malformed, it is ignored
# (a table read still names its rows in Content-Range, never bytes).
req GET /rest/v1/tier_policies -H "Authorization: Bearer $K"
whole=$body
for range in 'bytes=0-9' 'bytes=zz' 'bytes=9-0' 'bytes=-' 'items=0-1'; do
  code=$(curl -s -D "$scratch/h" -o "$scratch/out" -w '%{http_code}' "$B/rest/v1/tier_policies" -H "apikey: $K" \
    -H "Range: $range")
  check "Range: $range on a table" "$code $(grep -ci '^content-range: bytes' "$scratch/h") $(cmp -s "$scratch/out" <(printf '%s' "$whole") && echo whole)" \
    "200 0 whole"
done
printf '<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>' > "$scratch/x.svg"
obj="uploads/$a_id/card/1700000000000_00000000.svg"
as "$a_token" POST "/storage/v1/object/user-files/$obj" -F "=@$scratch/x.svg;type=image/svg+xml"
check "svg upload" "$status" 200
url="$B/storage/v1/object/public/user-files/$obj"
code=$(curl -s -o "$scratch/out" -w '%{http_code}' -H 'Range: bytes=abc' "$url")
check "malformed Range on an object: the whole object" "$code $(cmp -s "$scratch/out" "$scratch/x.svg" && echo whole)" "200 whole"
code=$(curl -s -o "$scratch/out" -w '%{http_code}' -H 'Range: bytes=0-3' "$url")
check "Range on an object still served" "$code $(cat "$scratch/out")" "206 <svg"

# Public objects: never sniffed, and active types only as attachments.
headers=$(curl -s -D - -o /dev/null "$url" | tr -d '\r')$'\n'
check_match "nosniff" "$headers" $'\nX-Content-Type-Options: nosniff\n'
check_match "svg as an attachment" "$headers" $'\nContent-Disposition: attachment\n'
printf 'plain' > "$scratch/p.txt"
as "$a_token" POST "/storage/v1/object/user-files/uploads/$a_id/card/p.txt" -F "=@$scratch/p.txt;type=text/plain"
headers=$(curl -s -D - -o /dev/null "$B/storage/v1/object/public/user-files/uploads/$a_id/card/p.txt" | tr -d '\r')
check "plain text shown inline" "$(grep -ci '^content-disposition' <<<"$headers")" 0

# Request lines as long as a head may be (64 KiB) are answered; past that, or
# with a path longer than 8 KiB, they are refused with 414 and a JSON body.
values=$(seq -s, 1 10000)
req GET "/rest/v1/tier_policies?select=tier&max_active_nodes=in.($values)&order=tier"
check "10,000 numbers in an in() list (${#values} bytes)" "$status $(jq -c 'map(.tier)' <<<"$body")" '200 ["free","pro"]'
uuids=$(for _ in $(seq 1 10000); do printf '00000000-0000-4000-8000-%012d,' "$RANDOM"; done)
# (too long for curl's command line: sent by hand)
exec {fd}<>"/dev/tcp/127.0.0.1/${B##*:}"
printf 'GET /rest/v1/cards?id=in.(%s) HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: %s\r\n\r\n' "${uuids%,}" "$K" >&"$fd" 2>/dev/null
answer=$(timeout 10 cat <&"$fd")
exec {fd}>&-
check "10,000 ids in an in() list (${#uuids} bytes)" "$(head -n1 <<<"$answer" | tr -d '\r') $(tail -n1 <<<"$answer" | jq -r .message)" \
  "HTTP/1.1 414 URI Too Long The request line is too long"
req GET "/rest/v1/$(printf 'a%.0s' $(seq 1 9000))"
check "a path of 9,000 bytes" "$status $(jq -r .message <<<"$body")" "414 The request path is too long"

# The active-card limit tells nothing about another user's board: B gets
# row-level security's refusal whether or not A is at the limit.
new_user 7310
sign_in "$user_name" 7310
b_token=$token
as "$b_token" POST /rest/v1/cards "${json[@]}" -d "$(card_json "$a_board" intruder)"
below=$(jq -c '{code, message}' <<<"$body")
check "B's card on A's board, A below the limit" "$status $below" \
  '403 {"code":"42501","message":"new row violates row-level security policy for table \"cards\""}'
for i in 1 2 3; do as "$a_token" POST /rest/v1/cards "${json[@]}" -d "$(card_json "$a_board" "card $i")"; done
as "$a_token" POST /rest/v1/cards "${json[@]}" -d "$(card_json "$a_board" "card 4")"
check "A is at the limit" "$status $(jq -r .code <<<"$body")" "400 P0001"
as "$b_token" POST /rest/v1/cards "${json[@]}" -d "$(card_json "$a_board" intruder)"
check "B's card on A's board, A at the limit" "$status $(jq -c '{code, message}' <<<"$body")" "403 $below"

finish
