# open_half_bodies N PORT KEY: opens N connections to 127.0.0.1:PORT that each
# send a whole head with the public key and then only half of their body, in
# turn to the pin-login function and the token route, with a declared length
# (read by the server before any worker) or chunked (read by a worker); their
# descriptors are appended to the array half_fds. Sourced by the hostile load
# test and the load benchmark.
half_fds=()
open_half_bodies() {
  local n=$1 port=$2 key=$3 i fd path framing body half
  body='{"username":"demo","pin":"0000","refresh_token":"xxxxxxxxxxxxxxxx"}'
  half=${body:0:$((${#body} / 2))}
  for ((i = 0; i < n; i++)); do
    if ((i % 2)); then path='/auth/v1/token?grant_type=refresh_token'; else path='/functions/v1/pin-login'; fi
    if ((i % 4 < 2)); then
      framing=$(printf 'Content-Length: %d\r\n\r\n%s' "${#body}" "$half")
    else
      framing=$(printf 'Transfer-Encoding: chunked\r\n\r\n%x\r\n%s' "${#body}" "$half")
    fi
    exec {fd}<>"/dev/tcp/127.0.0.1/$port" || return 1
    printf 'POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: %s\r\nAuthorization: Bearer %s\r\nContent-Type: application/json\r\n%s' \
      "$path" "$key" "$key" "$framing" >&"$fd"
    half_fds+=("$fd")
  done
}

close_half_bodies() {
  local fd
  for fd in "${half_fds[@]}"; do exec {fd}>&-; done
  half_fds=()
}
