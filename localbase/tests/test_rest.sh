#!/usr/bin/env bash
# The PostgREST subset: shapes, filters, ordering, single-object reads,
# timestamps as PostgreSQL renders them, rpc and the error mapping.
. "$(dirname "$0")/lib.sh"

new_user 1470
sign_in "$user_name" 1470
uid=$user_id
make_board "$token" "$uid"
check "board defaults" "$(jq -c .viewport <<<"$body")" '{"x":0,"y":0,"zoom":1}'

json=(-H 'Content-Type: application/json')
one=(-H 'Accept: application/vnd.pgrst.object+json')
rep=(-H 'Prefer: return=representation')

# Inserts: 201, no body by default, the row with return=representation.
as "$token" POST /rest/v1/cards "${json[@]}" -d "$(card_json "$board_id" plain 2099-03-01T00:00:00Z)"
check "insert without representation" "$status ${#body}" "201 0"
as "$token" POST '/rest/v1/cards?select=*' "${json[@]}" "${rep[@]}" "${one[@]}" \
  -d "$(card_json "$board_id" second 2099-06-01T12:30:00.120Z)"
check "insert single object" "$status $(jq -r '.title, .reactivation_count, .is_active' <<<"$body" | tr '\n' ' ')" \
  "201 second 0 true "
card=$(jq -r .id <<<"$body")
check "timestamp fraction as PostgreSQL renders it" "$(jq -r .expires_at <<<"$body")" "2099-06-01T12:30:00.12+00:00"
check_match "server-made created_at" "$(jq -r .created_at <<<"$body")" \
  '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]*[1-9])?\+00:00$'
check_match "server-made id" "$card" '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
as "$token" POST '/rest/v1/cards?select=id' "${json[@]}" "${rep[@]}" \
  -d "$(card_json "$board_id" third 2099-01-01T00:00:00Z)"
check "insert array answer" "$status $(jq -r 'length' <<<"$body")" "201 1"
third=$(jq -r '.[0].id' <<<"$body")
as "$token" GET "/rest/v1/cards?select=expires_at&id=eq.$third" "${one[@]}"
check "whole seconds carry no fraction" "$(jq -r .expires_at <<<"$body")" "2099-01-01T00:00:00+00:00"

# Aliases rename columns in the answer, in the order asked, on reads and in
# a write's representation alike; the alias never becomes SQL.
as "$token" GET "/rest/v1/cards?select=heading:title,id,when:expires_at&id=eq.$third" "${one[@]}"
check "aliased read" "$(jq -c 'keys_unsorted' <<<"$body") $(jq -r .heading <<<"$body")" \
  '["heading","id","when"] third'
as "$token" GET "/rest/v1/cards?select=*,heading:title&id=eq.$third" "${one[@]}"
check "star beside an alias" "$(jq -r '[.title, .heading, (keys | length)] | join(" ")' <<<"$body")" "third third 21"
as "$token" PATCH "/rest/v1/cards?id=eq.$third&select=heading:title,title" "${json[@]}" "${rep[@]}" -d '{"title":"third"}'
check "aliased representation" "$status $(jq -c . <<<"$body")" '200 [{"heading":"third","title":"third"}]'

# The free plan's active-card limit holds on the server.
as "$token" POST /rest/v1/cards "${json[@]}" -d "$(card_json "$board_id" fourth)"
check "fourth active card on the free plan" "$status $(jq -r .code <<<"$body")" "400 P0001"

# Reads: filters, order with nulls placement, limit and offset (titles in answer order).
as "$token" PATCH "/rest/v1/cards?id=eq.$third" "${json[@]}" -d '{"file_url":"http://x/y"}'
while IFS='|' read -r query want; do
  as "$token" GET "/rest/v1/cards?select=title&board_id=eq.$board_id&$query"
  check "read $query" "$(jq -r 'map(.title) | join(",")' <<<"$body")" "$want"
done <<'CASES'
order=expires_at.desc.nullslast,title.asc|second,plain,third
order=title.asc&limit=1&offset=1|second
expires_at=gt.2099-02-01T01:00:00%2B01:00&order=title|plain,second
expires_at=lte.2099-03-01T00:00:00Z&order=title|plain,third
expires_at=gte.2099-06-01T12:30:00.12Z|second
expires_at=lt.2099-06-01T12:30:00.12Z&order=title.desc|third,plain
title=in.(plain,%22third%22,nope)&order=title|plain,third
title=not.in.(plain,third)|second
title=neq.plain&archived_at=is.null&is_active=is.true&order=title.desc|third,second
file_url=not.is.null|third
order=file_url.desc.nullslast,title|third,plain,second
order=file_url.desc,title|plain,second,third
order=file_url.asc.nullsfirst,title.desc|second,plain,third
title=like.th*|third
title=ilike.*COND|second
or=(title.eq.plain,title.eq.third)&order=title|plain,third
or=(expires_at.gt.2099-05-01T00:00:00Z,file_url.not.is.null)&order=title|second,third
and=(title.neq.plain,or(file_url.is.null,title.eq.third))&order=title|second,third
not.or=(title.eq.plain,title.eq.third)|second
or=(not.and(title.neq.plain,title.neq.second))&order=title|plain,second
or=(title.eq.%22a,b)%22,title.in.(second,%22x,y%22))|second
or=(title.eq.plain,title.eq.second)&or=(title.eq.second,title.eq.third)|second
CASES

# Content-Range on every read; the total under Prefer count (planned and
# estimated counted exactly too), 206 for part of it, 416 past its end.
while IFS='|' read -r method prefer query want; do
  head=(); [ "$method" == HEAD ] && head=(--head)
  code=$(curl -s -o /dev/null -D "$scratch/h" -w '%{http_code}' "${head[@]}" -H "apikey: $K" \
    -H "Authorization: Bearer $token" -H "Prefer: $prefer" "$B/rest/v1/cards?select=id&board_id=eq.$board_id&$query")
  check "range of $method $prefer $query" "$code $(tr -d '\r' < "$scratch/h" | sed -n 's/^Content-Range: //Ip')" "$want"
done <<'CASES'
GET|return=minimal|order=title|200 0-2/*
GET|count=exact|order=title|200 0-2/3
GET|count=exact|order=title&limit=1&offset=1|206 1-1/3
HEAD|count=planned|order=title|200 0-2/3
GET|return=representation, count=exact|or=(title.eq.plain,title.eq.second)|200 0-1/2
GET|count=estimated|title=eq.none|200 */0
GET|return=minimal|title=eq.none|200 */*
GET|count=exact|offset=3|206 */3
GET|count=exact|offset=4|416 */3
CASES
as "$token" GET "/rest/v1/cards?select=id,title&id=eq.$card"
check "select list" "$(jq -c '.[0] | keys' <<<"$body")" '["id","title"]'

# Single-object reads of no or several rows: 406 PGRST116; writes roll back.
as "$token" GET "/rest/v1/cards?select=*&id=eq.00000000-0000-0000-0000-000000000000" "${one[@]}"
check "single object of no row" "$status $(jq -r '.code, .details' <<<"$body" | tr '\n' ' ')" \
  "406 PGRST116 The result contains 0 rows "
as "$token" GET "/rest/v1/cards?select=*&board_id=eq.$board_id" "${one[@]}"
check "single object of three rows" "$status $(jq -r .code <<<"$body")" "406 PGRST116"
as "$token" PATCH "/rest/v1/cards?board_id=eq.$board_id" "${json[@]}" "${rep[@]}" "${one[@]}" -d '{"title":"all"}'
check "single-object update of three rows" "$status" 406
as "$token" GET "/rest/v1/cards?select=title&title=eq.all"
check "that update was rolled back" "$body" "[]"

# Updates and deletes.
as "$token" PATCH "/rest/v1/cards?id=eq.$card" "${json[@]}" -d '{"title":"renamed","archived_at":null}'
check "update without representation" "$status" 204
as "$token" PATCH "/rest/v1/cards?id=eq.$card" "${json[@]}" "${rep[@]}" \
  -d '{"is_active":false,"archived_at":"2026-12-11T10:25:18Z"}'
check "update with representation" "$status $(jq -r '.[0].title, .[0].archived_at' <<<"$body" | tr '\n' ' ')" \
  "200 renamed 2026-12-11T10:25:18+00:00 "
# A change takes no limit or offset: refused outright, rather than changing
# more rows than asked or failing on a value the statement never reads.
for method in DELETE PATCH; do
  as "$token" "$method" "/rest/v1/cards?id=eq.$card&limit=1" "${json[@]}" -d '{"title":"limited"}'
  check "$method with a limit" "$status $(jq -r .code <<<"$body")" "400 PGRST100"
done
as "$token" GET "/rest/v1/cards?select=title&id=eq.$card" "${one[@]}"
check "untouched by the refused changes" "$(jq -r .title <<<"$body")" "renamed"
as "$token" DELETE "/rest/v1/cards?id=eq.$card" "${rep[@]}"
check "delete with representation" "$status $(jq -r '.[0].id' <<<"$body")" "200 $card"
as "$token" DELETE "/rest/v1/cards?id=eq.$card"
check "delete of nothing" "$status" 204

# rpc and tier policies.
req GET '/rest/v1/tier_policies?select=*&tier=eq.free' -H "Authorization: Bearer $K" "${one[@]}"
check "free plan" "$(jq -c '[.max_active_nodes, .available_durations, .max_file_size_mb, .allowed_file_types, .reactivation_window_days]' <<<"$body")" \
  '[3,[3,24],50,["*"],3]'
req GET '/rest/v1/tier_policies?select=tier&tier=neq.free' -H "Authorization: Bearer $K"
check "a paid plan exists" "$(jq -r 'length > 0' <<<"$body")" true
as "$token" POST /rest/v1/rpc/no_such_function "${json[@]}" -d '{}'
check "unknown function" "$status $(jq -r .code <<<"$body")" "404 PGRST202"
as "$token" POST /rest/v1/rpc/verify_user_pin "${json[@]}" -d '{"wrong_arg":"1"}'
check "unknown argument name" "$status $(jq -r .code <<<"$body")" "404 PGRST202"

# Errors: bad names never reach SQL; bad values are PostgreSQL's 4xx.
while IFS='|' read -r path want; do
  as "$token" GET "$path"
  check "error for $path" "$status $(jq -r .code <<<"$body")" "$want"
done <<'CASES'
/rest/v1/no_table|404 42P01
/rest/v1/cards?select=nope|400 42703
/rest/v1/cards?select=id;drop%20table%20cards|400 PGRST100
/rest/v1/cards?nope=eq.1|400 42703
/rest/v1/cards?title=zz.1|400 PGRST100
/rest/v1/cards?title=eq|400 PGRST100
/rest/v1/cards?id=eq.not-a-uuid|400 22P02
/rest/v1/cards?order=title.sideways|400 PGRST100
/rest/v1/cards?limit=-1|400 PGRST100
/rest/v1/cards?is_active=is.maybe|400 PGRST100
/rest/v1/cards?%22title%22%3D1=eq.1|400 PGRST100
/rest/v1/cards?or=(title.eq.a|400 PGRST100
/rest/v1/cards?or=(title.eq.a))|400 PGRST100
/rest/v1/cards?or=()|400 PGRST100
/rest/v1/cards?or=(title.eq.a,)|400 PGRST100
/rest/v1/cards?or=(title.eq.a)x|400 PGRST100
/rest/v1/cards?or=(title)|400 PGRST100
/rest/v1/cards?or=(title.zz.a)|400 PGRST100
/rest/v1/cards?or=(%22title%22.eq.a)|400 PGRST100
/rest/v1/cards?or=(title.eq.a,or(nope.eq.1))|400 42703
/rest/v1/cards?and=(id.eq.not-a-uuid)|400 22P02
/rest/v1/cards?title=eq.all%00-but-this|400 22021
/rest/v1/cards?or=(title.eq.all%00x)|400 22021
CASES
deep="title.eq.a"
for _ in $(seq 1 20); do deep="or($deep)"; done
as "$token" GET "/rest/v1/cards?or=($deep)"
check "a tree nested too deep" "$status $(jq -r .code <<<"$body")" "400 PGRST100"
as "$token" POST /rest/v1/cards "${json[@]}" -d '{"board_id":'
check "invalid JSON body" "$status $(jq -r .code <<<"$body")" "400 PGRST102"
as "$token" POST /rest/v1/cards "${json[@]}" -d '{"nope":1}'
check "unknown column in a body" "$status $(jq -r .code <<<"$body")" "400 PGRST204"
as "$token" POST /rest/v1/cards "${json[@]}" -d "{\"board_id\":\"$board_id\"}"
check "not-null violation" "$status $(jq -r .code <<<"$body")" "400 23502"
as "$token" POST /rest/v1/boards "${json[@]}" -d '{"user_id":"00000000-0000-0000-0000-000000000000"}'
check "row-level security refusal" "$status $(jq -r .code <<<"$body")" "403 42501"
{ printf '{"title":"'; head -c 1100000 /dev/zero | tr '\0' 'a'; printf '"}'; } > "$scratch/big.json"
as "$token" PATCH "/rest/v1/cards?id=eq.$third" "${json[@]}" --data-binary "@$scratch/big.json"
check "oversized body" "$status" 413

# Values holding "=" or ";" are read whole, as the hosted layer reads them:
# a pair splits at its first "=" only, and only "&" separates pairs.
make_board "$token" "$uid"
raw_board=$board_id
for title in 'a=b' '==' 'x=y=z' 'k=v;w=u' '=lead' 'trail='; do
  as "$token" POST /rest/v1/cards "${json[@]}" \
    -d "$(jq -c --arg t "$title" '.title = $t | .is_active = false' <<<"$(card_json "$raw_board" x)")"
  [ "$status" == 201 ] || fail "insert of the title $title: $status $body"
done
while IFS='|' read -r query want; do
  as "$token" GET "/rest/v1/cards?select=title&board_id=eq.$raw_board&$query"
  check "raw value $query" "$status $(jq -r 'map(.title) | join(" ")' <<<"$body")" "200 $want"
done <<'CASES'
title=eq.a=b|a=b
title=eq.==|==
title=eq.x=y=z|x=y=z
title=eq.k=v;w=u|k=v;w=u
title=eq.=lead|=lead
title=eq.trail=|trail=
title=neq.a=b&title=neq.==&title=neq.x=y=z&order=title|=lead k=v;w=u trail=
title=in.(a=b,==,nope=)&order=title|== a=b
title=like.*=*=*&order=title|== k=v;w=u x=y=z
or=(title.eq.trail=,title.eq.k=v;w=u)&order=title|k=v;w=u trail=
and=(title.eq.x=y=z,or(title.eq.=lead,title.neq.=lead))|x=y=z
title=eq.a%3Db|a=b
CASES

# An array whose objects have different keys, with the columns named in
# `columns` (quoted, as the JavaScript client writes them): a key an object
# lacks takes the column's default under Prefer: missing=default, else null.
columns='columns=%22board_id%22,%22type%22,%22title%22,%22size%22,%22expires_at%22,%22is_active%22,%22file_url%22'
mixed=$(jq -c -n --arg b "$raw_board" '[
  {board_id: $b, type: "text", title: "cols-1", expires_at: "2099-01-01T00:00:00Z", is_active: false},
  {board_id: $b, type: "text", title: "cols-2", size: {width: 1, height: 2}, expires_at: "2099-01-01T00:00:00Z",
   is_active: false, file_url: "http://x/2", not_a_column: 1}]')
as "$token" POST "/rest/v1/cards?$columns&select=title,size,file_url" "${json[@]}" \
  -H 'Prefer: return=representation,missing=default' -d "$mixed"
check "differing keys under missing=default" "$status $(jq -c . <<<"$body")" \
  '201 [{"title":"cols-1","size":{"width":260,"height":100},"file_url":null},{"title":"cols-2","size":{"width":1,"height":2},"file_url":"http://x/2"}]'
as "$token" POST "/rest/v1/cards?$columns" "${json[@]}" -d "$(jq -c 'map(.title += "-null")' <<<"$mixed")"
check "differing keys without it: the missing size is null" "$status $(jq -r .code <<<"$body")" "400 23502"
as "$token" GET "/rest/v1/cards?select=title&title=like.*-null"
check "and nothing of that array is stored" "$body" "[]"
as "$token" POST "/rest/v1/cards?columns=title,nope" "${json[@]}" -d "$mixed"
check "a column that is not there" "$status $(jq -r .code <<<"$body")" "400 PGRST204"
as "$token" POST "/rest/v1/cards?columns=title,%22unclosed" "${json[@]}" -d "$mixed"
check "a columns list that does not parse" "$status $(jq -r .code <<<"$body")" "400 PGRST100"
as "$token" POST "/rest/v1/cards" "${json[@]}" -d "$mixed"
check "differing keys without columns" "$status $(jq -r .code <<<"$body")" "400 PGRST102"
# The same as an upsert: the row of a known key is merged with the listed
# columns, the new one inserted.
as "$token" GET "/rest/v1/cards?select=id&title=eq.cols-1" "${one[@]}"
cols1=$(jq -r .id <<<"$body")
upsert=$(jq -c -n --arg b "$raw_board" --arg id "$cols1" '[
  {id: $id, board_id: $b, type: "text", title: "cols-1 merged", expires_at: "2099-01-01T00:00:00Z", is_active: false},
  {board_id: $b, type: "text", title: "cols-3", file_url: "http://x/3", expires_at: "2099-01-01T00:00:00Z", is_active: false}]')
as "$token" POST "/rest/v1/cards?columns=%22id%22,%22board_id%22,%22type%22,%22title%22,%22expires_at%22,%22is_active%22,%22file_url%22&select=id,title,file_url" \
  "${json[@]}" -H 'Prefer: return=representation,resolution=merge-duplicates,missing=default' -d "$upsert"
check "upsert of differing keys" "$status $(jq -c 'map([.id == $id, .title, .file_url])' --arg id "$cols1" <<<"$body")" \
  '201 [[true,"cols-1 merged",null],[false,"cols-3","http://x/3"]]'

expired=$(sign_jwt "{\"sub\":\"$uid\",\"role\":\"authenticated\",\"aud\":\"authenticated\",\"exp\":1000}")
as "$expired" GET /rest/v1/cards
check "expired JWT" "$status $(jq -r .code <<<"$body")" "401 PGRST303"
forged=$(sign_jwt "{\"sub\":\"$uid\",\"role\":\"authenticated\"}" not-our-secret)
as "$forged" GET /rest/v1/cards
check "JWT of another secret" "$status" 401
as "$(sign_jwt "{\"sub\":\"$uid\",\"role\":\"postgres\"}")" GET /rest/v1/cards
check "a role outside the API roles" "$status" 401

finish
