# Sourced by the desktop session scripts. Every process of a session carries
# "$marker=DIR" in its environment (those D-Bus started for it too), so that
# down ends exactly those and nothing else on the machine.

wait_for() { # seconds command...
  local end=$(( $(date +%s) + $1 )); shift
  until "$@" >/dev/null 2>&1; do [ "$(date +%s)" -lt "$end" ] || return 1; sleep 0.2; done
}

session_pids() {
  grep -lzxF "$marker=$1" /proc/[0-9]*/environ 2>/dev/null | awk -F/ -v me=$$ '$3 != me { print $3 }'
}

down() {
  local s pids
  s=$(cd "$1" 2>/dev/null && pwd) || return 0
  pids=$(session_pids "$s")
  [ -n "$pids" ] && kill -TERM $pids 2>/dev/null
  local end=$(( $(date +%s) + 8 ))
  while [ -n "$(session_pids "$s")" ] && [ "$(date +%s)" -lt "$end" ]; do sleep 0.2; done
  pids=$(session_pids "$s")
  [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
  grep -q " $s/run/doc " /proc/mounts && fusermount3 -u -z "$s/run/doc" 2>/dev/null
  return 0
}
