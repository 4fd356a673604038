#!/usr/bin/env bash
# Storage: multipart upload (duplicates, x-upsert, limits), list, remove,
# public reads with Range, a 50 MB object intact both ways, refused keys, the
# owner's own download and signed URLs.
. "$(dirname "$0")/lib.sh"

json=(-H 'Content-Type: application/json')
new_user 3690
sign_in "$user_name" 3690
uid=$user_id
dir="uploads/$uid/card-1"

# The multipart body exactly as the client builds it: a cacheControl field,
# then a file part with an empty field name.
upload() { # upload PATH FILE [curl args...]
  local path=$1 file=$2; shift 2
  local boundary="CorvaneBoundary-$(openssl rand -hex 16)"
  { printf -- '--%s\r\nContent-Disposition: form-data; name="cacheControl"\r\n\r\n3600\r\n' "$boundary"
    printf -- '--%s\r\nContent-Disposition: form-data; name=""; filename="%s"\r\nContent-Type: application/pdf\r\n\r\n' \
      "$boundary" "${path##*/}"
    cat "$file"
    printf -- '\r\n--%s--\r\n' "$boundary"; } > "$scratch/multipart"
  as "$token" POST "/storage/v1/object/user-files/$path" -H "Content-Type: multipart/form-data; boundary=$boundary" \
    -H 'x-upsert: false' --data-binary "@$scratch/multipart" "$@"
}

head -c $((50 * 1024 * 1024)) /dev/urandom > "$scratch/big"
# Sent after the server's "100 Continue", which must not wait for the body:
# curl would wait 30 s for it and give up at 20.
upload "$dir/1700000000000_0123abcd.pdf" "$scratch/big" -H 'Expect: 100-continue' --expect100-timeout 30 --max-time 20
check "50 MB upload" "$status $(jq -r .Key <<<"$body")" "200 user-files/$dir/1700000000000_0123abcd.pdf"
url="$B/storage/v1/object/public/user-files/$dir/1700000000000_0123abcd.pdf"
curl -s -D "$scratch/headers" -o "$scratch/back" "$url"
check "50 MB download is intact" "$(sha256sum < "$scratch/back")" "$(sha256sum < "$scratch/big")"
headers=$(tr -d '\r' < "$scratch/headers")$'\n'
check_match "status 200" "$headers" 'HTTP/1.1 200'
check_match "Content-Length" "$headers" $'\nContent-Length: 52428800\n'
check_match "Content-Type from the file part" "$headers" $'\nContent-Type: application/pdf\n'
check_match "Cache-Control from the form field" "$headers" $'\nCache-Control: max-age=3600\n'
check_match "ETag" "$headers" $'\nETag: "[0-9a-f]{32}"\n'
check_match "Last-Modified" "$headers" $'\nLast-Modified: [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} GMT\n'
check_match "Accept-Ranges" "$headers" $'\nAccept-Ranges: bytes\n'

# Ranges.
code=$(curl -s -o "$scratch/part" -D "$scratch/headers" -w '%{http_code}' -H 'Range: bytes=100-199' "$url")
check "range status" "$code" 206
check_match "Content-Range" "$(tr -d '\r' < "$scratch/headers")" $'\nContent-Range: bytes 100-199/52428800\n'
check "range bytes" "$(sha256sum < "$scratch/part")" "$(head -c 200 "$scratch/big" | tail -c 100 | sha256sum)"
code=$(curl -s -o "$scratch/part" -w '%{http_code}' -H 'Range: bytes=-10' "$url")
check "suffix range" "$code $(sha256sum < "$scratch/part")" "206 $(tail -c 10 "$scratch/big" | sha256sum)"
code=$(curl -s -o /dev/null -w '%{http_code}' -H 'Range: bytes=60000000-' "$url")
check "range past the end" "$code" 416

# Duplicates need x-upsert: true.
printf 'small one' > "$scratch/small"
upload "$dir/1700000000000_0123abcd.pdf" "$scratch/small"
check "duplicate upload" "$status $(jq -c . <<<"$body")" \
  '400 {"code":"KeyAlreadyExists","error":"Duplicate","message":"The resource already exists","statusCode":"409"}'
as "$token" POST "/storage/v1/object/user-files/$dir/1700000000000_0123abcd.pdf" -H 'x-upsert: true' \
  -F "cacheControl=60" -F "=@$scratch/small;type=text/plain"
check "upsert" "$status" 200
check "upsert replaced the bytes" "$(curl -s "$url")" "small one"

# An update (PUT) changes an object that exists; of a missing one it stores
# nothing and answers as the hosted storage does.
as "$token" PUT "/storage/v1/object/user-files/$dir/never-uploaded.txt" -F "=@$scratch/small;type=text/plain"
check "update of a missing object" "$status $(jq -c . <<<"$body")" \
  '400 {"code":"NoSuchKey","error":"not_found","message":"Object not found","statusCode":"404"}'
code=$(curl -s -o /dev/null -w '%{http_code}' "$B/storage/v1/object/public/user-files/$dir/never-uploaded.txt")
check "nothing stored for it" "$code" 400
printf 'updated' > "$scratch/updated"
as "$token" PUT "/storage/v1/object/user-files/$dir/1700000000000_0123abcd.pdf" -F "=@$scratch/updated;type=text/plain"
check "update of an existing object" "$status $(curl -s "$url")" "200 updated"
as "$token" POST "/storage/v1/object/user-files/$dir/1700000000000_0123abcd.pdf" -H 'x-upsert: true' \
  -F "cacheControl=60" -F "=@$scratch/small;type=text/plain"

# An empty object: its answer says Content-Length: 0 on the kept-alive
# connection, so the next request on it is read as a request.
: > "$scratch/empty"
as "$token" POST "/storage/v1/object/user-files/uploads/$uid/card-2/empty.txt" -F "=@$scratch/empty;type=text/plain"
check "empty upload" "$status" 200
curl -s -D "$scratch/headers" -o "$scratch/back" "$B/storage/v1/object/public/user-files/uploads/$uid/card-2/empty.txt" \
  -o /dev/null "$url"
check_match "an empty object's Content-Length" "$(tr -d '\r' < "$scratch/headers")" $'200 OK\n(.*\n)*Content-Length: 0\n'
check "the next request on that connection" "$(tr -d '\r' < "$scratch/headers" | grep -c '^HTTP/1.1 200')" 2

# Download names: taken whole ("=" and ";" included), at most 255 bytes cut
# between characters, and always valid UTF-8 in filename*.
disposition() { # disposition QUERY: the Content-Disposition of the small object's public URL with QUERY
  curl -s -D - -o /dev/null "$url?$1" | tr -d '\r' | sed -n 's/^Content-Disposition: //Ip'
}
check "a name with = and ;" "$(disposition 'download=a;b=c.txt')" \
  "attachment; filename=\"a;b=c.txt\"; filename*=UTF-8''a%3Bb%3Dc.txt"
long=$(head -c 60000 /dev/zero | tr '\0' 'a')
a255=$(head -c 255 /dev/zero | tr '\0' 'a')
check "a 60,000-byte name" "$(disposition "download=$long")" "attachment; filename=\"$a255\"; filename*=UTF-8''$a255"
a254=${a255:1}
check "a name cut before a character that does not fit" "$(disposition "download=$a254%C3%A9")" \
  "attachment; filename=\"$a254\"; filename*=UTF-8''$a254"
check "bytes that are not UTF-8" "$(disposition 'download=%FFx%C3%A9%C3%ED%A0%80.txt')" \
  "attachment; filename=\"_x_____.txt\"; filename*=UTF-8''%EF%BF%BDx%C3%A9%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD.txt"

# Too large for the free plan (50 MB): the storage error with 413.
head -c $((50 * 1024 * 1024 + 1)) /dev/zero > "$scratch/over"
upload "$dir/over.bin" "$scratch/over"
check "over the plan's size" "$status $(jq -r '.statusCode, .code' <<<"$body" | tr '\n' ' ')" "400 413 EntityTooLarge "
code=$(curl -s -o /dev/null -w '%{http_code}' "$B/storage/v1/object/public/user-files/$dir/over.bin")
check "nothing stored for it" "$code" 400

# Keys that would leave the folder or break the path rules are refused.
for key in "uploads/$uid/../x" "uploads/$uid/./x" "uploads/$uid//x" "/uploads/$uid/x" "uploads/$uid/x/" \
           "uploads/$uid/a%5Cb" "uploads/$uid/a%00b" "uploads/$uid/%2e%2e/%2e%2e/x" "uploads/$uid/a%22b"; do
  as "$token" POST "/storage/v1/object/user-files/$key" --path-as-is -F "=@$scratch/small"
  check "key $key refused" "$status $(jq -r '.statusCode // empty' <<<"$body")" "400 400"
  code=$(curl -s -o /dev/null -w '%{http_code}' --path-as-is "$B/storage/v1/object/public/user-files/$key")
  check "public read of $key" "$code" 400
done

# List: names relative to the prefix, folders with null id, sorting, search.
printf 'b' > "$scratch/b"
upload "$dir/b.txt" "$scratch/b"
upload "$dir/sub/c.txt" "$scratch/b"
as "$token" POST /storage/v1/object/list/user-files "${json[@]}" \
  -d "{\"prefix\":\"$dir\",\"limit\":100,\"offset\":0,\"sortBy\":{\"column\":\"name\",\"order\":\"asc\"}}"
check "list names" "$status $(jq -c 'map([.name, (.id != null)])' <<<"$body")" \
  '200 [["1700000000000_0123abcd.pdf",true],["b.txt",true],["sub",false]]'
check "file metadata" "$(jq -c '.[1].metadata | [.size, .mimetype, .contentLength, .httpStatusCode, (.eTag|test("^\"[0-9a-f]{32}\"$"))]' <<<"$body")" \
  '[1,"application/pdf",1,200,true]'
check_match "list timestamps" "$(jq -r '.[1].created_at' <<<"$body")" '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\.[0-9]{3}Z$'
as "$token" POST /storage/v1/object/list/user-files "${json[@]}" \
  -d "{\"prefix\":\"$dir/\",\"limit\":1,\"offset\":1,\"sortBy\":{\"column\":\"name\",\"order\":\"desc\"}}"
check "list limit, offset, desc" "$(jq -r 'map(.name) | join(",")' <<<"$body")" "b.txt"
as "$token" POST /storage/v1/object/list/user-files "${json[@]}" -d "{\"prefix\":\"$dir\",\"search\":\"B.\"}"
check "list search" "$(jq -r 'map(.name) | join(",")' <<<"$body")" "b.txt"
as "$token" POST /storage/v1/object/list/user-files "${json[@]}" -d '{"limit":5}'
check "list without prefix" "$status $(jq -r .statusCode <<<"$body")" "400 400"

# Downloads as the signed-in owner, and signed URLs: the token holds for its
# object until it expires and is good for nothing else.
obj="$dir/1700000000000_0123abcd.pdf"
as "$token" GET "/storage/v1/object/authenticated/user-files/$obj" -H 'Range: bytes=2-4'
check "authenticated download with a Range" "$status $body" "206 all"
as "$token" POST "/storage/v1/object/sign/user-files/$obj" "${json[@]}" -d '{"expiresIn":60}'
signed=$(jq -r .signedURL <<<"$body")
check "signed URL" "$status ${signed%%\?token=*}" "200 /object/sign/user-files/$obj"
check "signed read needs no key" "$(curl -s "$B/storage/v1$signed")" "small one"
for bad in '{}' '{"expiresIn":0}' '{"expiresIn":"60"}'; do
  as "$token" POST "/storage/v1/object/sign/user-files/$obj" "${json[@]}" -d "$bad"
  check "signing with $bad" "$status $(jq -r .statusCode <<<"$body")" "400 400"
done
while IFS='|' read -r claims secret want; do
  code=$(curl -s -o "$scratch/out" -w '%{http_code}' "$B/storage/v1/object/sign/user-files/$obj?token=$(sign_jwt "$claims" $secret)")
  check "signed read with $claims $secret" "$code $(jq -r .code < "$scratch/out")" "400 $want"
done <<CASES
{"url":"user-files/$obj","exp":1000}||InvalidJWT
{"url":"user-files/$obj","exp":9999999999}|not-our-secret|InvalidJWT
{"url":"user-files/$dir/b.txt","exp":9999999999}||InvalidSignature
{"url":"user-files/$obj"}||InvalidJWT
{"sub":"$uid","role":"authenticated","exp":9999999999}||InvalidJWT
CASES
code=$(curl -s -o "$scratch/out" -w '%{http_code}' "$B/storage/v1/object/sign/user-files/$obj")
check "signed read without a token" "$code $(jq -r .statusCode < "$scratch/out")" "400 400"
sig_token=${signed#*token=}
as "$sig_token" GET /rest/v1/tier_policies
check "a signed URL's token as a caller" "$status" 401
code=$(curl -s -o /dev/null -w '%{http_code}' -H "apikey: $sig_token" "$B/rest/v1/tier_policies")
check "a signed URL's token as a key" "$code" 401

# Remove: the deleted objects come back; missing paths are left out.
as "$token" DELETE /storage/v1/object/user-files "${json[@]}" \
  -d "{\"prefixes\":[\"$dir/b.txt\",\"$dir/sub/c.txt\",\"$dir/missing\"]}"
check "remove" "$status $(jq -r 'map(.name) | sort | join(",")' <<<"$body")" "200 $dir/b.txt,$dir/sub/c.txt"
code=$(curl -s -o "$scratch/gone" -w '%{http_code}' "$B/storage/v1/object/public/user-files/$dir/b.txt")
check "removed object is gone" "$code $(jq -r '.statusCode, .code' < "$scratch/gone" | tr '\n' ' ')" "400 404 NoSuchKey "
as "$token" DELETE /storage/v1/object/user-files "${json[@]}" -d '{"prefixes":[]}'
check "remove nothing" "$status" 400

# Public reads need no header at all.
code=$(curl -s -o /dev/null -w '%{http_code}' "$url")
check "public read without apikey" "$code" 200

# A signed URL reads the object as it is now: gone once it is removed.
as "$token" DELETE /storage/v1/object/user-files "${json[@]}" -d "{\"prefixes\":[\"$obj\"]}"
code=$(curl -s -o "$scratch/gone" -w '%{http_code}' "$B/storage/v1$signed")
check "a signed URL outlives no removal" "$code $(jq -r .statusCode < "$scratch/gone")" "400 404"

# A form that arrives in small pieces, its delimiters split across them as a
# slow link may deliver it, is stored as its first file part, not the next.
trickled="$dir/trickled.txt" boundary="TrickleBoundary-0123456789"
printf -- '--%s\r\nContent-Disposition: form-data; name=""; filename="a.txt"\r\nContent-Type: text/plain\r\n\r\nfirst part\r\n--%s\r\nContent-Disposition: form-data; name="x"; filename="b.txt"\r\n\r\nsecond\r\n--%s--\r\n' \
  "$boundary" "$boundary" "$boundary" > "$scratch/trickle"
hostport=${B#http://}
exec 3<>"/dev/tcp/${hostport%:*}/${hostport##*:}"
printf 'POST /storage/v1/object/user-files/%s HTTP/1.1\r\nHost: %s\r\napikey: %s\r\nAuthorization: Bearer %s\r\nContent-Type: multipart/form-data; boundary=%s\r\nContent-Length: %s\r\nConnection: close\r\n\r\n' \
  "$trickled" "$hostport" "$K" "$token" "$boundary" "$(wc -c < "$scratch/trickle")" >&3
size=$(wc -c < "$scratch/trickle")
for ((at = 0; at < size; at += 7)); do
  tail -c +$((at + 1)) "$scratch/trickle" | head -c 7 >&3
  sleep 0.02 # separate segments: each piece reaches the server on its own
done
answer=$(tr -d '\r' <&3)
exec 3<&-
check "trickled upload" "$(head -1 <<<"$answer")" "HTTP/1.1 200 OK"
check "trickled upload stores the first file part" \
  "$(curl -s "$B/storage/v1/object/public/user-files/$trickled")" "first part"

finish
