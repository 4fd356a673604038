#!/usr/bin/env bash
# Wrong-PIN counting and the 30-minute lock, through pin-login and verify_user_pin.
. "$(dirname "$0")/lib.sh"

answer() { jq -c 'del(.user, .tokenHash)' <<<"$body"; }

new_user 1357
name=$user_name
pin_login "$name" 0000
check "first wrong PIN" "$status $(answer)" '200 {"success":false,"code":"invalid_pin","remainingAttempts":2}'
pin_login "$name" 1357
check "a right PIN clears the count" "$(jq -r .success <<<"$body")" true
pin_login "$name" 0000
check "count starts again" "$(answer)" '{"success":false,"code":"invalid_pin","remainingAttempts":2}'
pin_login "$name" 0001
check "second wrong PIN" "$(answer)" '{"success":false,"code":"invalid_pin","remainingAttempts":1}'
pin_login "$name" 0002
check "third wrong PIN locks" "$status $(answer)" '200 {"success":false,"code":"max_attempts","maxAttempts":3,"lockoutMinutes":30}'
pin_login "$name" 1357
check "locked even with the right PIN" "$status $(answer)" '200 {"success":false,"code":"pin_locked","remainingMinutes":30}'
pin_login "$name" 0003
check "locked wrong PIN adds nothing" "$(answer)" '{"success":false,"code":"pin_locked","remainingMinutes":30}'

sql "update private.pin_credentials set locked_until = now() + interval '61 seconds' where user_id = '$user_id'"
pin_login "$name" 1357
check "minutes round up" "$(answer)" '{"success":false,"code":"pin_locked","remainingMinutes":2}'
sql "update private.pin_credentials set locked_until = now() - interval '1 second' where user_id = '$user_id'"
pin_login "$name" 0000
check "after the lock a fresh series starts" "$(answer)" '{"success":false,"code":"invalid_pin","remainingAttempts":2}'
pin_login "$name" 1357
check "after the lock the right PIN works" "$(jq -r .success <<<"$body")" true

# verify_user_pin checks the caller named by the token, with the same counter.
new_user 8642
sign_in "$user_name" 8642
rpc() { as "$token" POST /rest/v1/rpc/verify_user_pin -H 'Content-Type: application/json' -d "{\"p_pin\":\"$1\"}"; }
rpc 8642
check "verify right PIN" "$status $(jq -c . <<<"$body")" '200 {"success":true}'
rpc 1111
check "verify wrong PIN" "$(jq -c . <<<"$body")" '{"success":false,"code":"invalid_pin","remaining_attempts":2}'
rpc 1112
check "verify second wrong PIN" "$(jq -c . <<<"$body")" '{"success":false,"code":"invalid_pin","remaining_attempts":1}'
rpc 1113
check "verify third wrong PIN locks" "$(jq -c . <<<"$body")" '{"success":false,"code":"pin_locked","remaining_minutes":30}'
rpc 8642
check "verify while locked" "$(jq -c . <<<"$body")" '{"success":false,"code":"pin_locked","remaining_minutes":30}'
pin_login "$user_name" 8642
check "the lock holds for sign-in too" "$(jq -r .code <<<"$body")" pin_locked

req POST /rest/v1/rpc/verify_user_pin -H "Authorization: Bearer $K" -d '{"p_pin":"1234"}'
check "verify_user_pin needs a signed-in caller" "$status $(jq -r .code <<<"$body")" "401 42501"
as "$token" POST /rest/v1/rpc/pin_login_attempt -d "{\"p_username\":\"$name\",\"p_pin\":\"0000\"}"
check "the sign-in check is not callable by users" "$status" 403

# Only bcrypt hashes are stored.
stored=$(sql "select pin_hash from private.pin_credentials where user_id = '$user_id'")
check_match "PIN stored as a bcrypt hash" "$stored" '^\$2[aby]\$[0-9]{2}\$.{53}$'

finish
