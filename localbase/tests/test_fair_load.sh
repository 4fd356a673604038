#!/usr/bin/env bash
# Fair to every client under load, on private servers, with bounded counts
# and times: silent connections from the address every local client shares
# lock no one out, a flood of sign-ins of one account leaves reads and token
# checks their connections (and counts wrong PINs exactly), and half-sent
# bodies from several addresses cannot hold every worker.
. "$(dirname "$0")/lib.sh"

# A server whose open-file limit makes a connection budget of (700 - 256) / 2 = 222.
own_files=700 start_own
port=$own_port

# 520 silent connections from 127.0.0.1 (past a cap of 512 for one address, and
# past the budget): a request from the same address is answered, and the
# connections closed to make room for it are the oldest.
silent=()
for _ in $(seq 1 520); do exec {fd}<>"/dev/tcp/127.0.0.1/$port"; silent+=("$fd"); done
code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 3 "$B/")
check "a request beside 520 silent connections of its own address" "$code" 200
read -r -t 2 -u "${silent[0]}" _; first=$?
read -r -t 0.2 -u "${silent[519]}" _; last=$?
check "the oldest silent connection was closed, the newest kept" "$first $last" "1 142"
for fd in "${silent[@]}"; do exec {fd}>&-; done
stop_own
unset own_files
start_own

new_user 4477
sign_in "$user_name" 4477
uid=$user_id pin_user=$user_name
printf 'public' > "$scratch/obj"
as "$token" POST "/storage/v1/object/user-files/uploads/$uid/fair/obj.txt" -F "=@$scratch/obj;type=text/plain"
check "an object to read" "$status" 200
public="$B/storage/v1/object/public/user-files/uploads/$uid/fair/obj.txt"

# The PIN row of $uid locked, as a long hash would hold it, until unlock_pin_row.
lock_pin_row() {
  rm -f "$scratch/locker" "$scratch/locker.out"
  mkfifo "$scratch/locker"
  "${PSQL:-/usr/lib/postgresql/15/bin/psql}" -h "$data_dir/run" -U localbase -d postgres -qtAX -v ON_ERROR_STOP=1 \
    < "$scratch/locker" > "$scratch/locker.out" 2>&1 &
  locker=$!
  exec {lockfd}>"$scratch/locker"
  printf "begin;\nselect 1 from private.pin_credentials where user_id = '%s' for update;\n\\\\echo locked\n" "$uid" >&"$lockfd"
  for _ in $(seq 1 100); do grep -q locked "$scratch/locker.out" && break; sleep 0.1; done
  check "the PIN row is locked" "$(grep -c locked "$scratch/locker.out")" 1
}
unlock_pin_row() {
  printf 'commit;\n' >&"$lockfd"
  exec {lockfd}>&-
  wait "$locker"
}
# sign_ins N: N concurrent correct sign-ins, answers in $scratch/login1..N; pids in $logins.
sign_ins() {
  rm -f "$scratch"/login*
  logins=()
  for i in $(seq 1 "$1"); do
    curl -s --max-time 60 -X POST "$B/functions/v1/pin-login" -H "apikey: $K" -H "Authorization: Bearer $K" \
      -d "{\"username\":\"$pin_user\",\"pin\":\"4477\"}" -w ' %{http_code}\n' > "$scratch/login$i" &
    logins+=($!)
  done
}
answers() { cat "$scratch"/login* | awk '{print $NF}' | sort | uniq -c | awk '{print $1, $2}' | tr '\n' ' '; }

# 16 concurrent correct sign-ins while the PIN row is locked: object reads
# and /auth/v1/user are still answered at once; then every sign-in succeeds.
lock_pin_row
sign_ins 16
# Until sign-ins wait on the lock (as many as their connections allow).
for _ in $(seq 1 100); do
  [ "$(sql "select count(*) from pg_stat_activity where wait_event_type = 'Lock'")" -ge 2 ] && break
  sleep 0.1
done
code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 3 "$public")
check "a public read during 16 waiting sign-ins" "$code" 200
code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 3 "$B/auth/v1/user" -H "apikey: $K" -H "Authorization: Bearer $token")
check "/auth/v1/user during 16 waiting sign-ins" "$code" 200
unlock_pin_row
wait "${logins[@]}"
check "all 16 sign-ins succeed" "$(answers)$(cat "$scratch"/login* | sed 's/ [0-9]*$//' | jq -r .success | sort -u)" "16 200 true"

# 48 at once: the two on the sign-in connections and 32 more wait, the
# other 14 are answered at once (429) rather than holding workers too.
lock_pin_row
sign_ins 48
for _ in $(seq 1 100); do [ "$(grep -l ' 429$' "$scratch"/login* | wc -l)" -ge 14 ] && break; sleep 0.1; done
check "sign-ins refused while 34 wait" "$(grep -l ' 429$' "$scratch"/login* | wc -l)" 14
unlock_pin_row
wait "${logins[@]}"
check "48 sign-ins" "$(answers)" "34 200 14 429 "

# 12 concurrent wrong PINs: counted one by one, exactly 3 before the lock.
new_user 9090
attempts=()
for i in $(seq 1 12); do
  curl -s --max-time 60 -X POST "$B/functions/v1/pin-login" -H "apikey: $K" -H "Authorization: Bearer $K" \
    -d "{\"username\":\"$user_name\",\"pin\":\"1111\"}" > "$scratch/wrong$i" &
  attempts+=($!)
done
wait "${attempts[@]}"
check "12 concurrent wrong PINs" "$(cat "$scratch"/wrong* | jq -r .code | sort | uniq -c | awk '{print $1, $2}' | tr '\n' ' ')" \
  "2 invalid_pin 1 max_attempts 9 pin_locked "
check "the count kept" "$(sql "select failed_attempts, locked_until > now() from private.pin_credentials where user_id = '$user_id'")" "3|t"

# Half-sent chunked bodies, 350 from each of 127.0.0.2, .3 and .4 (1050,
# more than there are workers): a signed-in read is answered at once, and
# all but the 64 newest bodies have been answered 408.
if [ "$(ulimit -Hn)" != unlimited ] && [ "$(ulimit -Hn)" -lt 2048 ]; then
  echo "SKIP: half-sent bodies: the open-file limit ($(ulimit -Hn)) holds too few connections"
else
  ( ulimit -Sn "$(ulimit -Hn)"
    exec perl "$(dirname "$0")/half_bodies_from.pl" "$own_port" "$K" 350 5 127.0.0.2 127.0.0.3 127.0.0.4 ) \
    > "$scratch/halves" 2>&1 &
  halves=$!
  for _ in $(seq 1 100); do grep -q ready "$scratch/halves" && break; sleep 0.1; done
  check "1050 half-sent bodies" "$(head -1 "$scratch/halves")" "ready 1050"
  sleep 1 # their heads are in and their handlers wait for the rest
  as "$token" GET "/rest/v1/boards?select=id" --max-time 3
  check "a signed-in read beside them" "$status" 200
  wait "$halves"
  check "all but the 64 newest answered 408" \
    "$(awk '$1 == "answered" && $4 == "HTTP/1.1" && $5 == 408 {n += $3} END {print n + 0}' "$scratch/halves")" 986
fi

finish
