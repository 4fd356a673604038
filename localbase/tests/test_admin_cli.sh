#!/usr/bin/env bash
# localbase's own command line as a self-hoster uses it: --help and --version
# answer without a data folder, and the account commands (add-user with its
# defaults, reset-pin, list-users) work on a running backend and on a data
# folder nobody serves, found by default under $XDG_DATA_HOME.
. "$(dirname "$0")/lib.sh"

# help and version: exit 0 on stdout, every command and option named.
help=$("$lb_bin" --help 2>"$scratch/err")
check "--help exits 0 quietly" "$?:$(cat "$scratch/err")" "0:"
check_match "--help is a usage" "$help" "^Usage: localbase "
for word in serve add-user reset-pin list-users --data-dir --port --demo-pin-file --email --tier --help --version; do
  grep -q -- "  $word" <<<"$help" || fail "--help does not explain $word"
done
check_match "--version" "$("$lb_bin" --version)" "^localbase [0-9]+\.[0-9]+\.[0-9]+$"

# usage errors: exit 2, the reason and the usage on stderr, nothing started.
while IFS='|' read -r args reason; do
  read -ra argv <<<"$args"
  out=$("$lb_bin" "${argv[@]}" 2>&1 </dev/null)
  check "'$args' is a usage error" "$?" 2
  check_match "'$args' says why" "$out" "^localbase: $reason"
done <<'CASES'
--bogus serve|unknown option --bogus
frobnicate|unknown command frobnicate
add-user|add-user takes one NAME
list-users extra|list-users takes no arguments
reset-pin x --tier pro|--tier belongs to add-user
--port 99999 serve|--port takes a number
|a command is required
CASES

# add-user with only a name, against the running backend: plan "free" and an
# address of its own, and the PIN from standard input signs in.
name="n$(openssl rand -hex 5)"
printf '2468\n' | "$lb_bin" --data-dir "$data_dir" add-user "$name" >"$scratch/id" 2>"$scratch/err"
check "add-user with defaults" "$?" 0
check_match "prints the new id" "$(cat "$scratch/id")" "^[0-9a-f-]{36}$"
listed=$("$lb_bin" --data-dir "$data_dir" list-users)
grep -qE "^$name	free	$name@localbase\.invalid	[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z\$" <<<"$listed" \
  && pass "list-users shows it with its defaults" || fail "list-users: $listed"
sign_in "$name" 2468
pass "the PIN given on stdin signs in"
printf '2468\n' | "$lb_bin" --data-dir "$data_dir" add-user "$name" --tier pro >/dev/null 2>"$scratch/err"
check "a taken name is refused" "$?" 1
check_match "and named" "$(cat "$scratch/err")" "already taken"
printf '12\n' | "$lb_bin" --data-dir "$data_dir" add-user "x$name" >/dev/null 2>"$scratch/err"
check "a short PIN is refused" "$?" 1

# reset-pin: the new PIN works, the old one no longer, and a lock is lifted.
for wrong in 0000 0001 0002; do pin_login "$name" "$wrong"; done
check "three wrong PINs lock" "$(jq -r .code <<<"$body")" max_attempts
printf '8080\n' | "$lb_bin" --data-dir "$data_dir" reset-pin "$name" 2>"$scratch/err"
check "reset-pin" "$?" 0
pin_login "$name" 2468
check "the old PIN is refused" "$(jq -r .code <<<"$body")" invalid_pin
sign_in "$name" 8080
pass "the new PIN signs in though the account was locked"
printf '8080\n' | "$lb_bin" --data-dir "$data_dir" reset-pin "nobody$name" 2>"$scratch/err"
check "reset-pin of an unknown name" "$?" 1
check_match "names it" "$(cat "$scratch/err")" "no account is named 'nobody$name'"

out=$("$lb_bin" --data-dir "$scratch/typo" list-users 2>&1)
check "list-users on a folder without data" "$?" 1
check_match "says so" "$out" "there is no localbase data in $scratch/typo"
[ ! -e "$scratch/typo/pg" ] && pass "and makes none" || fail "a cluster was made in $scratch/typo"

# No --data-dir and nothing serving: the default folder under XDG_DATA_HOME,
# its database started for the command and stopped after it.
export XDG_DATA_HOME="$scratch/xdg"
printf '1111\n' | "$lb_bin" add-user solo >/dev/null 2>"$scratch/err"
check "add-user with no backend running" "$?" 0
[ -d "$XDG_DATA_HOME/corvane-localbase/objects" ] && pass "the default data folder" || fail "no data folder under $XDG_DATA_HOME: $(cat "$scratch/err")"
check_match "list-users reads it" "$("$lb_bin" list-users)" "^solo	free	solo@localbase.invalid	"
pgrep -f "postgres -D $XDG_DATA_HOME" >/dev/null && fail "the database was left running" || pass "the database stopped"

finish
