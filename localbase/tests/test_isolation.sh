#!/usr/bin/env bash
# A second user, or nobody, reaches none of the first user's rows or objects,
# through REST or storage, even with hand-made requests.
. "$(dirname "$0")/lib.sh"

json=(-H 'Content-Type: application/json')
rep=(-H 'Prefer: return=representation')

new_user 1111
sign_in "$user_name" 1111
a_id=$user_id a_token=$token a_name=$user_name
make_board "$a_token" "$a_id"
a_board=$board_id
as "$a_token" POST '/rest/v1/cards?select=id' "${json[@]}" "${rep[@]}" -d "$(card_json "$a_board" secret)"
a_card=$(jq -r '.[0].id' <<<"$body")
a_path="uploads/$a_id/$a_card/1700000000000_aaaabbbb.txt"
printf 'first user data' > "$scratch/a.txt"
as "$a_token" POST "/storage/v1/object/user-files/$a_path" -F "=@$scratch/a.txt;type=text/plain"
check "first user uploads" "$status" 200

new_user 2222
sign_in "$user_name" 2222
b_id=$user_id b_token=$token
make_board "$b_token" "$b_id"
b_board=$board_id

# Reads see nothing of A, whatever the filter.
for path in "/rest/v1/boards?id=eq.$a_board" "/rest/v1/boards?user_id=eq.$a_id" "/rest/v1/cards?id=eq.$a_card" \
            "/rest/v1/cards?board_id=eq.$a_board" "/rest/v1/users?id=eq.$a_id" "/rest/v1/cards?select=id" \
            "/rest/v1/cards?or=(id.eq.$a_card,and(board_id.eq.$a_board,title.eq.secret))"; do
  as "$b_token" GET "$path"
  check "B reads $path" "$status $body" "200 []"
done
code=$(curl -s -o /dev/null -D "$scratch/h" -w '%{http_code}' "$B/rest/v1/cards?board_id=eq.$a_board" \
  -H "apikey: $K" -H "Authorization: Bearer $b_token" -H 'Prefer: count=exact')
check "B counts A's cards" "$code $(tr -d '\r' < "$scratch/h" | sed -n 's/^Content-Range: //Ip')" "200 */0"
as "$b_token" GET "/rest/v1/users?select=id"
check "B sees only its own users row" "$(jq -r 'map(.id) | join(",")' <<<"$body")" "$b_id"

# Changes to A's rows touch nothing.
as "$b_token" PATCH "/rest/v1/cards?id=eq.$a_card" "${json[@]}" "${rep[@]}" -d '{"title":"taken"}'
check "B updates A's card" "$status $body" "200 []"
as "$b_token" PATCH "/rest/v1/cards?id=eq.$a_card" "${json[@]}" -d "{\"board_id\":\"$b_board\"}"
check "B moves A's card" "$status" 204
as "$b_token" DELETE "/rest/v1/cards?id=eq.$a_card" "${rep[@]}"
check "B deletes A's card" "$status $body" "200 []"
as "$b_token" DELETE "/rest/v1/boards?id=eq.$a_board" "${rep[@]}"
check "B deletes A's board" "$status $body" "200 []"
as "$a_token" GET "/rest/v1/cards?select=title,board_id&id=eq.$a_card"
check "A's card is untouched" "$(jq -c '.[0]' <<<"$body")" "{\"title\":\"secret\",\"board_id\":\"$a_board\"}"

# Writing into A's space is refused.
as "$b_token" POST /rest/v1/cards "${json[@]}" -d "$(card_json "$a_board" intruder)"
check "B inserts a card into A's board" "$status $(jq -r .code <<<"$body")" "403 42501"
as "$b_token" POST /rest/v1/boards "${json[@]}" -d "{\"user_id\":\"$a_id\"}"
check "B makes a board for A" "$status $(jq -r .code <<<"$body")" "403 42501"
as "$b_token" PATCH "/rest/v1/cards?board_id=eq.$b_board" "${json[@]}" -d "{\"board_id\":\"$a_board\"}"
as "$b_token" POST '/rest/v1/cards?select=id' "${json[@]}" "${rep[@]}" -d "$(card_json "$b_board" mine)"
b_card=$(jq -r '.[0].id' <<<"$body")
as "$b_token" PATCH "/rest/v1/cards?id=eq.$b_card" "${json[@]}" -d "{\"board_id\":\"$a_board\"}"
check "B moves its card onto A's board" "$status $(jq -r .code <<<"$body")" "403 42501"
as "$b_token" PATCH "/rest/v1/users?id=eq.$b_id" "${json[@]}" -d '{"tier":"pro"}'
check "B raises its own plan" "$status $(jq -r .code <<<"$body")" "403 42501"
as "$b_token" PATCH "/rest/v1/users?id=eq.$a_id" "${json[@]}" "${rep[@]}" -d '{"username":"hijack"}'
check "B renames A" "$status $body" "200 []"
as "$b_token" POST /rest/v1/tier_policies "${json[@]}" -d '{"tier":"mine","max_active_nodes":999,"available_durations":[1],"reactivation_window_days":1}'
check "B writes a plan" "$status $(jq -r .code <<<"$body")" "403 42501"

# A forged token for A signed with another secret gets nowhere.
forged=$(sign_jwt "{\"sub\":\"$a_id\",\"role\":\"authenticated\"}" guessed-secret)
as "$forged" GET "/rest/v1/cards?id=eq.$a_card"
check "forged token for A" "$status" 401

# Without a user token (anon key) nothing private is visible or writable.
req GET "/rest/v1/cards?select=id" -H "Authorization: Bearer $K"
check "anon reads cards" "$status" 401
req GET "/rest/v1/users?select=id" -H "Authorization: Bearer $K"
check "anon reads users" "$status" 401
req POST /rest/v1/boards -H "Authorization: Bearer $K" "${json[@]}" -d "{\"user_id\":\"$a_id\"}"
check "anon writes a board" "$status" 401

# Storage: A's folder is closed to B for list, write, overwrite and remove.
as "$b_token" POST "/storage/v1/object/user-files/$a_path" -F "=@$scratch/a.txt"
check "B uploads into A's folder" "$status $(jq -r '.statusCode, .code' <<<"$body" | tr '\n' ' ')" "400 403 AccessDenied "
as "$b_token" POST "/storage/v1/object/user-files/$a_path" -H 'x-upsert: true' -F "=@$scratch/a.txt"
check "B overwrites A's object" "$status $(jq -r .statusCode <<<"$body")" "400 403"
as "$b_token" POST "/storage/v1/object/user-files/uploads/$b_id/../$a_id/x.txt" --path-as-is -F "=@$scratch/a.txt"
check "B climbs out of its folder" "$status $(jq -r .statusCode <<<"$body")" "400 400"
as "$b_token" POST /storage/v1/object/list/user-files "${json[@]}" -d "{\"prefix\":\"uploads/$a_id/$a_card\"}"
check "B lists A's folder" "$status $body" "200 []"
as "$b_token" POST "/storage/v1/object/user-files/uploads/$b_id/$b_card/own.txt" -F "=@$scratch/a.txt"
check "B uploads into its own folder" "$status" 200
as "$b_token" POST /storage/v1/object/list/user-files "${json[@]}" -d '{"prefix":"uploads"}'
check "B lists all uploads" "$(jq -r 'map(.name) | join(",")' <<<"$body")" "$b_id"
as "$b_token" DELETE /storage/v1/object/user-files "${json[@]}" -d "{\"prefixes\":[\"$a_path\"]}"
check "B removes A's object" "$status $body" "200 []"
# Nor may B (or nobody) read A's object as a signed-in caller or have it signed.
for path in "/storage/v1/object/user-files/$a_path" "/storage/v1/object/authenticated/user-files/$a_path" \
            "/storage/v1/object/authenticated/user-files/uploads/$b_id/../$a_id/$a_card/1700000000000_aaaabbbb.txt"; do
  as "$b_token" GET "$path" --path-as-is
  check "B downloads $path" "$status $(jq -r .statusCode <<<"$body")" "400 404"
  req GET "$path" --path-as-is -H "Authorization: Bearer $K"
  check "anon downloads $path" "$status $(jq -r .statusCode <<<"$body")" "400 404"
done
as "$b_token" POST "/storage/v1/object/sign/user-files/$a_path" "${json[@]}" -d '{"expiresIn":60}'
check "B signs A's object" "$status $(jq -r .statusCode <<<"$body")" "400 404"
as "$b_token" POST /storage/v1/object/sign/user-files "${json[@]}" -d "{\"expiresIn\":60,\"paths\":[\"$a_path\"]}"
check "B signs A's object in a list" "$status $(jq -c 'map(.signedURL)' <<<"$body")" "200 [null]"
req POST "/storage/v1/object/user-files/uploads/$a_id/anon.txt" -H "Authorization: Bearer $K" -F "=@$scratch/a.txt"
check "anon uploads" "$(jq -r .statusCode <<<"$body")" 403
got=$(curl -s "$B/storage/v1/object/public/user-files/$a_path")
check "A's object is intact" "$got" "first user data"

finish
