#!/usr/bin/env bash
# Gateway key check, pin-login, token-hash verification, refresh rotation and sign-out.
. "$(dirname "$0")/lib.sh"

# The API key is required everywhere but the public object URLs.
code=$(curl -s -o /dev/null -w '%{http_code}' "$B/rest/v1/tier_policies")
check "no apikey is refused" "$code" 401
code=$(curl -s -o /dev/null -w '%{http_code}' -H "apikey: $(sign_jwt '{"role":"anon"}' not-our-secret)" "$B/rest/v1/tier_policies")
check "a key signed by another secret is refused" "$code" 401
code=$(curl -s -o /dev/null -w '%{http_code}' -H "apikey: $(sign_jwt '{"role":"anon","exp":1000}')" "$B/rest/v1/tier_policies")
check "an expired key is refused" "$code" 401
code=$(curl -s -o /dev/null -w '%{http_code}' -H "apikey: $(sign_jwt '{"role":"anon"}')" "$B/rest/v1/tier_policies")
check "a key signed by our secret is accepted" "$code" 200

new_user 2468
name=$user_name

# The function relay wants a JWT; the body must name a user and a PIN.
req POST /functions/v1/pin-login -H 'Content-Type: application/json' -d "{\"username\":\"$name\",\"pin\":\"2468\"}"
check "pin-login without Authorization" "$status" 401
for bad in '{"username":"x"}' '[1,2]' 'not json' '{"username":7,"pin":"1234"}'; do
  req POST /functions/v1/pin-login -H "Authorization: Bearer $K" -H 'Content-Type: application/json' -d "$bad"
  check "malformed pin-login body $bad" "$status $(jq -r .code <<<"$body")" "400 invalid_request"
done
pin_login nobody-here 1234
check "unknown user" "$status $(jq -c . <<<"$body")" '200 {"success":false,"code":"user_not_found"}'

pin_login "$name" 2468
check "pin-login success" "$status $(jq -r '.success, .user.id, .user.username' <<<"$body" | tr '\n' ' ')" \
  "200 true $user_id $name "
hash=$(jq -r .tokenHash <<<"$body")
req POST /auth/v1/verify -d "{\"type\":\"magiclink\",\"token_hash\":\"$hash\",\"email\":\"x@y.z\"}"
check "verify with extra fields" "$status" 400
req POST /auth/v1/verify -d "{\"type\":\"magiclink\",\"token_hash\":\"$hash\"}"
check "verify gives a session" "$status $(jq -r '.token_type, .expires_in, .user.id' <<<"$body" | tr '\n' ' ')" \
  "200 bearer 3600 $user_id "
token=$(jq -r .access_token <<<"$body")
refresh=$(jq -r .refresh_token <<<"$body")
claims=$(cut -d. -f2 <<<"$token" | tr '_-' '/+' | base64 -d 2>/dev/null)
check "access token claims" "$(jq -r '[.sub, .aud, .role, .aal, .is_anonymous, (.exp - .iat), (.session_id|length)] | join(" ")' <<<"$claims" 2>/dev/null)" \
  "$user_id authenticated authenticated aal1 false 3600 36"

# A token hash is good once, in both error shapes.
req POST /auth/v1/verify -d "{\"type\":\"magiclink\",\"token_hash\":\"$hash\"}"
check "used token hash (old shape)" "$status $(jq -r '.code, .error_code' <<<"$body" | tr '\n' ' ')" "403 403 otp_expired "
req POST /auth/v1/verify -H 'X-Supabase-Api-Version: 2024-01-01' -d "{\"type\":\"magiclink\",\"token_hash\":\"$hash\"}"
check "used token hash (new shape)" "$status $(jq -r .code <<<"$body")" "403 otp_expired"

# A token hash older than five minutes is refused.
pin_login "$name" 2468
stale=$(jq -r .tokenHash <<<"$body")
sql "update auth.one_time_tokens set created_at = now() - interval '301 seconds' where user_id = '$user_id'"
req POST /auth/v1/verify -d "{\"type\":\"magiclink\",\"token_hash\":\"$stale\"}"
check "token hash after five minutes" "$status $(jq -r .error_code <<<"$body")" "403 otp_expired"

as "$token" GET /auth/v1/user
check "user of the session" "$status $(jq -r .id <<<"$body")" "200 $user_id"

# Refresh tokens rotate.
req POST '/auth/v1/token?grant_type=refresh_token' -d "{\"refresh_token\":\"$refresh\"}"
check "refresh" "$status" 200
new_refresh=$(jq -r .refresh_token <<<"$body")
new_token=$(jq -r .access_token <<<"$body")
[ "$new_refresh" != "$refresh" ] && pass "refresh token rotated" || fail "refresh token did not rotate"
req POST '/auth/v1/token?grant_type=refresh_token' -d '{"refresh_token":"never-issued"}'
check "unknown refresh token" "$status $(jq -r .error_code <<<"$body")" "400 refresh_token_not_found"

# Sign-out: local ends this session only, global every session of the user.
sign_in "$name" 2468
other_token=$token other_refresh=$refresh
as "$new_token" POST '/auth/v1/logout?scope=local'
check "local sign-out" "$status" 204
as "$new_token" GET /auth/v1/user
check "signed-out token on /user" "$status $(jq -r .error_code <<<"$body")" "403 session_not_found"
req POST '/auth/v1/token?grant_type=refresh_token' -d "{\"refresh_token\":\"$new_refresh\"}"
check "signed-out session cannot refresh" "$status" 400
as "$other_token" GET /auth/v1/user
check "the other session lives on" "$status" 200
as "$other_token" POST '/auth/v1/logout?scope=global'
check "global sign-out" "$status" 204
as "$other_token" POST '/auth/v1/logout?scope=global'
check "sign-out twice" "$status $(jq -r .error_code <<<"$body")" "403 session_not_found"
req POST /auth/v1/logout
check "sign-out without a token" "$status $(jq -r .error_code <<<"$body")" "401 no_authorization"
expired=$(sign_jwt "{\"sub\":\"$user_id\",\"role\":\"authenticated\",\"exp\":1000,\"session_id\":\"x\"}")
as "$expired" GET /auth/v1/user
check "expired token on /user" "$status $(jq -r .error_code <<<"$body")" "403 bad_jwt"

# A spent refresh token: within the grace period for concurrent refreshes it
# gets the session's live token, even after a further rotation; past it, the
# reuse ends the session for every holder of its tokens, the owner included.
refresh_with() { req POST '/auth/v1/token?grant_type=refresh_token' -d "{\"refresh_token\":\"$1\"}"; }
sign_in "$name" 2468
first=$refresh
refresh_with "$first"; second=$(jq -r .refresh_token <<<"$body")
refresh_with "$second"; third=$(jq -r .refresh_token <<<"$body") third_access=$(jq -r .access_token <<<"$body")
refresh_with "$first"
check "spent token within the grace period" "$status $(jq -r .refresh_token <<<"$body")" "200 $third"
as "$(jq -r .access_token <<<"$body")" GET /auth/v1/user
check "its access token" "$status" 200
sql "update auth.refresh_tokens set revoked_at = now() - interval '11 seconds' where user_id = '$user_id' and revoked"
refresh_with "$second"
check "spent token after the grace period" "$status $(jq -r .error_code <<<"$body")" "400 refresh_token_already_used"
refresh_with "$third"
check "the owner's live token after a reuse" "$status $(jq -r .error_code <<<"$body")" "400 refresh_token_not_found"
as "$third_access" GET /auth/v1/user
check "the session after a reuse" "$status $(jq -r .error_code <<<"$body")" "403 session_not_found"

finish
