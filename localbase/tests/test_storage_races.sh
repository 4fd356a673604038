#!/usr/bin/env bash
# Storage under concurrent writes, on a private server whose files this test
# counts: readers of an object that writers keep replacing always get one
# whole version; racing first writes of new paths leave no file that no
# object names; a restart removes such files left by a server that stopped
# between storing a file and committing its row.
. "$(dirname "$0")/lib.sh"
start_own

new_user 6284
sign_in "$user_name" 6284
uid=$user_id
dir="uploads/$uid/races"

# Versions of 16 KiB each, all different.
declare -A known
for v in $(seq 0 7); do
  head -c $((16 * 1024)) /dev/urandom > "$scratch/v$v"
  known[$(md5sum < "$scratch/v$v" | cut -d' ' -f1)]=1
done
as "$token" POST "/storage/v1/object/user-files/$dir/shared.bin" -F "=@$scratch/v0;type=application/octet-stream"
check "first version stored" "$status" 200
url="$B/storage/v1/object/public/user-files/$dir/shared.bin"

# Three writers put 60 new versions each while four readers read it 200 times each.
writer() { # writer N: replaces the object 60 times, printing each status
  for i in $(seq 1 60); do
    curl -s -o /dev/null -w '%{http_code}\n' -X PUT "$B/storage/v1/object/user-files/$dir/shared.bin" \
      -H "apikey: $K" -H "Authorization: Bearer $token" -F "=@$scratch/v$(( (i + $1) % 8 ));type=application/octet-stream"
  done
}
reader() { # reader N: reads the object 200 times, printing "status md5" for each
  for _ in $(seq 1 200); do
    code=$(curl -s -o "$scratch/read$1" -w '%{http_code}' "$url")
    echo "$code $(md5sum < "$scratch/read$1" | cut -d' ' -f1)"
  done
}
pids=()
for w in 1 2 3; do writer "$w" > "$scratch/writer$w" & pids+=($!); done
for r in 1 2 3 4; do reader "$r" > "$scratch/reader$r" & pids+=($!); done
wait "${pids[@]}"
check "every replacement answered 200" "$(cat "$scratch"/writer? | sort | uniq -c | awk '{print $1, $2}')" "180 200"
reads=$(cat "$scratch"/reader?)
check "every read answered 200" "$(awk '$1 != 200' <<<"$reads" | wc -l) of $(wc -l <<<"$reads")" "0 of 800"
whole=0
while read -r _ sum; do [ -n "${known[$sum]:-}" ] && whole=$((whole + 1)); done <<<"$reads"
check "every read is one whole version" "$whole" 800

# files_without_row: stored files that no object names.
files_without_row() {
  comm -23 <(ls "$data_dir/objects" | grep -E '^[0-9a-f-]{36}$' | sort) \
    <(sql "select version from storage.objects where version is not null" | sort) | wc -l
}
check "no file without its object after the replacements" "$(files_without_row)" 0

# Four concurrent first writes (upserts) of each of 30 new paths: one object
# each, and no file besides theirs.
pids=()
for k in $(seq 1 30); do
  for w in 1 2 3 4; do
    curl -s -o /dev/null -w '%{http_code}\n' -X POST "$B/storage/v1/object/user-files/$dir/new-$k.bin" \
      -H "apikey: $K" -H "Authorization: Bearer $token" -H 'x-upsert: true' \
      -F "=@$scratch/v$w;type=application/octet-stream" >> "$scratch/firsts" &
    pids+=($!)
  done
done
wait "${pids[@]}"
check "racing first writes answered" "$(sort "$scratch/firsts" | uniq -c | awk '{print $1, $2}')" "120 200"
check "one object for each new path" "$(sql "select count(*) from storage.objects where name like '$dir/new-%'")" 30
check "no file without its object after racing first writes" "$(files_without_row)" 0
# ...and racing updates (PUT) of paths that do not exist store nothing.
pids=()
for w in 1 2 3 4; do
  curl -s -o /dev/null -w '%{http_code}\n' -X PUT "$B/storage/v1/object/user-files/$dir/absent.bin" \
    -H "apikey: $K" -H "Authorization: Bearer $token" -F "=@$scratch/v$w;type=application/octet-stream" \
    >> "$scratch/absent" &
  pids+=($!)
done
wait "${pids[@]}"
check "racing updates of a missing path" "$(sort "$scratch/absent" | uniq -c | awk '{print $1, $2}')" "4 400"
check "no file for them" "$(files_without_row)" 0

# A file no object names, as a server killed between storing a file and
# committing its row leaves it, is removed at the next start; the others stay.
head -c 1000 /dev/zero > "$data_dir/objects/01234567-89ab-4cde-8f01-23456789abcd"
stop_own
start_own
check "the unnamed file is gone after a restart" \
  "$(ls "$data_dir/objects/01234567-89ab-4cde-8f01-23456789abcd" 2>/dev/null | wc -l)" 0
check "no file without its object" "$(files_without_row)" 0
check "stored objects are still there" "$(curl -s -o /dev/null -w '%{http_code}' "$url") $(ls "$data_dir/objects" | grep -cE '^[0-9a-f-]{36}$')" "200 31"

finish
