#!/usr/bin/env bash
# Serves 32 concurrent downloads of one 50 MB object from a fresh localbase and
# prints the server's peak resident memory (VmHWM) before and after, with the
# time taken. Memory should stay flat: objects are streamed from disk.
#   usage: download_bench.sh [LOCALBASE_BINARY] [CLIENTS] [SIZE_MB]
set -euo pipefail
bin=${1:-$(dirname "$0")/../../build/localbase/localbase}
clients=${2:-32}
size_mb=${3:-50}
port=${BENCH_PORT:-54377}
. "$(dirname "$0")/bench_lib.sh"
start_localbase "$bin" "$port"
sign_in_demo
hwm() { awk '/VmHWM/ {print $2, $3}' "/proc/$lb_pid/status"; }
rss() { awk '/VmRSS/ {print $2, $3}' "/proc/$lb_pid/status"; }

head -c $((size_mb * 1024 * 1024)) /dev/urandom > "$work/object"
path="uploads/$uid/bench/object.bin"
echo "peak RSS after start:          $(hwm)"
curl -s -o /dev/null -X POST "$base/storage/v1/object/user-files/$path" -H "apikey: $key" \
  -H "Authorization: Bearer $token" -F "=@$work/object;type=application/octet-stream"
echo "peak RSS after one ${size_mb} MB upload: $(hwm)"

want=$(sha256sum < "$work/object")
start=$(date +%s.%N)
pids=()
for i in $(seq 1 "$clients"); do
  curl -s -o "$work/got.$i" "$base/storage/v1/object/public/user-files/$path" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || true; done
end=$(date +%s.%N)
bad=0
for i in $(seq 1 "$clients"); do
  [ "$(sha256sum < "$work/got.$i")" == "$want" ] || bad=$((bad + 1))
  rm -f "$work/got.$i"
done
echo "peak RSS after $clients concurrent downloads: $(hwm)"
echo "current RSS:                   $(rss)"
awk -v s="$start" -v e="$end" -v n="$clients" -v mb="$size_mb" -v bad="$bad" \
  'BEGIN { t = e - s; printf "downloads: %d x %d MB in %.2f s (%.0f MB/s), %d corrupt\n", n, mb, t, n * mb / t, bad }'
