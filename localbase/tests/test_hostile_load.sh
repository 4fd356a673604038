#!/usr/bin/env bash
# Resource attacks against a private server whose process this test watches:
# huge chunked bodies, an upload into another user's folder, leftovers of a
# stopped server, and connections that are slow or idle.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/half_bodies.sh"
start_own

new_user 5150
victim=$user_id

# 300 MiB sent chunked with the anon key: refused early, memory flat.
chunked_zeros() { # chunked_zeros METHOD PATH [curl args]: sends 300 MiB of zeros chunked
  local method=$1 path=$2; shift 2
  head -c $((300 * 1024 * 1024)) /dev/zero | curl -s -o "$scratch/out" -w '%{http_code}' -X "$method" "$B$path" \
    -H "apikey: $K" -H "Authorization: Bearer $K" -H 'Transfer-Encoding: chunked' --data-binary @- "$@"
}
hwm_before=$(proc_field VmHWM status)
code=$(chunked_zeros PUT /rest/v1/boards -H 'Content-Type: application/json')
check "chunked 300 MiB to a route without a body" "$code" 413
code=$(chunked_zeros POST /rest/v1/boards -H 'Content-Type: application/json')
check "chunked 300 MiB to a JSON route" "$code $(jq -r .code < "$scratch/out")" "413 PGRST413"
grown=$(( $(proc_field VmHWM status) - hwm_before ))
check "server memory stays flat (peak grew ${grown} kB)" "$(( grown < 32 * 1024 ))" 1

# The anon key uploading 300 MiB into another user's folder: refused before
# the body, nothing written by the server.
# The same for an update (PUT), which changes only an object it may change.
for method in POST PUT; do
  written_before=$(proc_field wchar io)
  code=$(chunked_zeros "$method" "/storage/v1/object/user-files/uploads/$victim/x/big.bin" -H 'Content-Type: application/octet-stream')
  want="400 403 AccessDenied "; [ "$method" == PUT ] && want="400 404 NoSuchKey "
  check "anon $method into another user's folder" "$code $(jq -r '.statusCode, .code' < "$scratch/out" | tr '\n' ' ')" \
    "$want"
  written=$(( $(proc_field wchar io) - written_before ))
  check "nothing written for it (${written} bytes)" "$(( written < 1024 * 1024 ))" 1
done

# Slow and idle connections take no worker: with 100 clients sending their
# head a line at a time and 200 silent ones, a request is answered at once.
slow=() idle=()
for _ in $(seq 1 100); do
  exec {fd}<>"/dev/tcp/127.0.0.1/$own_port"; printf 'GET / HTTP/1.1\r\nHost: x\r\n' >&"$fd"; slow+=("$fd")
done
for _ in $(seq 1 200); do exec {fd}<>"/dev/tcp/127.0.0.1/$own_port"; idle+=("$fd"); done
( while :; do for fd in "${slow[@]}"; do printf 'X-Slow: 1\r\n' >&"$fd" 2>/dev/null; done; sleep 2; done ) &
trickler=$!
read -r code took < <(curl -s -o /dev/null -w '%{http_code} %{time_total}' --max-time 3 "$B/")
check "a request beside 100 slow and 200 idle connections (took ${took:-?} s)" "$code" 200
kill "$trickler"; wait "$trickler" 2>/dev/null
# ...and a slow head is cut off at its deadline rather than served.
read -r -t 15 -u "${slow[0]}" line
check "a slow head is answered 408" "${line%$'\r'}" "HTTP/1.1 408 Request Timeout"
for fd in "${slow[@]}" "${idle[@]}"; do exec {fd}>&-; done

# Bodies that never finish hold no one up: beside 70 connections that sent the
# public key and half of a body (declared or chunked) to the function and token
# routes, a read is answered at once (not when their bodies time out, 10 s later).
open_half_bodies 70 "$own_port" "$K"
sleep 1 # their heads are in and their handlers wait for the rest
read -r code took < <(curl -s -o /dev/null -w '%{http_code} %{time_total}' --max-time 2 "$B/rest/v1/tier_policies" -H "apikey: $K")
check "a read beside 70 half-sent bodies (took ${took:-?} s)" "$code" 200
read -r -t 15 -u "${half_fds[0]}" line
check "a half-sent body is cut off at its deadline" "${line%$'\r'}" "HTTP/1.1 408 Request Timeout"
read -r -t 15 -u "${half_fds[2]}" line
check "a half-sent chunked body is cut off at its deadline" "${line%$'\r'}" "HTTP/1.1 408 Request Timeout"
close_half_bodies

# A restart empties objects/tmp of uploads the last run left behind.
head -c 4096 /dev/zero > "$data_dir/objects/tmp/0b1c2d3e-left-over.part"
stop_own
start_own
check "objects/tmp after a restart" "$(ls -A "$data_dir/objects/tmp" | wc -l)" 0

finish
