# open_half_bodies N PORT KEY: opens N connections to 127.0.0.1:PORT that each
# send a whole head with the public key and then only half of their declared
# body, alternating between the pin-login function and the token route; their
# descriptors are appended to the array half_fds. Sourced by the hostile load
# test and the load benchmark.
half_fds=()
open_half_bodies() {
  local n=$1 port=$2 key=$3 i fd path body
  body='{"username":"demo","pin":"0000","refresh_token":"xxxxxxxxxxxxxxxx"}'
  for ((i = 0; i < n; i++)); do
    if ((i % 2)); then path='/auth/v1/token?grant_type=refresh_token'; else path='/functions/v1/pin-login'; fi
    exec {fd}<>"/dev/tcp/127.0.0.1/$port" || return 1
    printf 'POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: %s\r\nAuthorization: Bearer %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n%s' \
      "$path" "$key" "$key" "${#body}" "${body:0:$((${#body} / 2))}" >&"$fd"
    half_fds+=("$fd")
  done
}

close_half_bodies() {
  local fd
  for fd in "${half_fds[@]}"; do exec {fd}>&-; done
  half_fds=()
}
