#!/usr/bin/env bash
# A short, bounded load on a fresh localbase over loopback: REQUESTS mixed
# reads and writes (sign-in, board reads, card inserts and deletes, public
# object reads) with CLIENTS at a time, every answer checked; then the time a
# read takes beside 100 slow and 200 idle connections, and beside 70 and 400
# connections that sent half of their body and then nothing. Prints the figures.
#   usage: load_bench.sh [LOCALBASE_BINARY] [REQUESTS] [CLIENTS]
set -euo pipefail
bin=${1:-$(dirname "$0")/../../build/localbase/localbase}
requests=${2:-400}
clients=${3:-32}
port=${BENCH_PORT:-54378}
. "$(dirname "$0")/bench_lib.sh"
. "$(dirname "$0")/../tests/half_bodies.sh"
start_localbase "$bin" "$port"
sign_in_demo
board=$(curl -s -X POST "$base/rest/v1/boards?select=id" -H "apikey: $key" -H "Authorization: Bearer $token" \
  -H 'Prefer: return=representation' -H 'Accept: application/vnd.pgrst.object+json' -d '{}' | jq -r .id)
printf 'public bytes' > "$work/obj"
curl -s -o /dev/null -X POST "$base/storage/v1/object/user-files/uploads/$uid/load/obj.txt" -H "apikey: $key" \
  -H "Authorization: Bearer $token" -F "=@$work/obj;type=text/plain"

# one I: request number I of the mix; prints "<kind> <want> <got> <seconds>".
one() {
  local i=$1 code
  case $((i % 5)) in
    0) code=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' "$base/rest/v1/tier_policies" -H "apikey: $key")
       echo "tiers 200 $code" ;;
    1) code=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' "$base/rest/v1/cards?board_id=eq.$board" \
         -H "apikey: $key" -H "Authorization: Bearer $token")
       echo "cards 200 $code" ;;
    2) code=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' -X POST "$base/rest/v1/cards" -H "apikey: $key" \
         -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
         -d "{\"board_id\":\"$board\",\"type\":\"text\",\"title\":\"n$i\",\"expires_at\":\"2099-01-01T00:00:00Z\",\"is_active\":false}")
       echo "insert 201 $code" ;;
    3) code=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' -X DELETE "$base/rest/v1/cards?title=eq.n$((i - 1))" \
         -H "apikey: $key" -H "Authorization: Bearer $token")
       echo "delete 204 $code" ;;
    4) code=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' "$base/storage/v1/object/public/user-files/uploads/$uid/load/obj.txt")
       echo "object 200 $code" ;;
  esac
}
export -f one
export base key token board uid
start=$(date +%s.%N)
seq 1 "$requests" | xargs -P "$clients" -I{} bash -c 'one {}' > "$work/results"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v c="$clients" '
  { n++; if ($2 != $3) bad++ }
  END { wall = e - s; printf "requests: %d with %d at a time in %.2f s (%.0f/s), %d wrong answers\n", n, c, wall, n / wall, bad }' \
  "$work/results"
sort -n -k4 "$work/results" | awk '{ t[++n] = $4 }
  END { printf "latency: median %.1f ms, 95th %.1f ms, max %.1f ms\n", t[int(n / 2)] * 1000, t[int(n * 0.95)] * 1000, t[n] * 1000 }'
echo "peak server memory: $(awk '/VmHWM/ {print $2, $3}' "/proc/$lb_pid/status")"

# Beside 100 clients sending their heads a line at a time and 200 silent ones.
slow=()
for _ in $(seq 1 100); do exec {fd}<>"/dev/tcp/127.0.0.1/$port"; printf 'GET / HTTP/1.1\r\n' >&"$fd"; slow+=("$fd"); done
for _ in $(seq 1 200); do exec {fd}<>"/dev/tcp/127.0.0.1/$port"; slow+=("$fd"); done
for round in 1 2 3; do
  for fd in "${slow[@]:0:100}"; do printf 'X-Slow: 1\r\n' >&"$fd" 2>/dev/null || true; done
  printf 'beside 300 slow or idle connections, round %d: %s\n' "$round" \
    "$(curl -s -o /dev/null -w '%{http_code} in %{time_total} s' --max-time 20 "$base/rest/v1/tier_policies" -H "apikey: $key")"
  sleep 2
done
for fd in "${slow[@]}"; do exec {fd}>&-; done

# Beside connections that sent their head and half of their body, then wait.
for n in 70 400; do
  open_half_bodies "$n" "$port" "$key"
  sleep 1 # their heads have arrived and their handlers wait for the rest
  printf 'beside %d half-sent bodies: %s (server threads: %d)\n' "$n" \
    "$(curl -s -o /dev/null -w '%{http_code} in %{time_total} s' --max-time 20 "$base/rest/v1/tier_policies" -H "apikey: $key")" \
    "$(ls "/proc/$lb_pid/task" | wc -l)"
  close_half_bodies
  sleep 1
done
