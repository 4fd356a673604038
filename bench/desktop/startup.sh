#!/usr/bin/env bash
# Usage: startup.sh BUILD [--runs N] [--idle-seconds S] [--no-strace]
# The real desktop program on a private X server (Xvfb) with a plain XEmbed
# tray (trayer; with no StatusNotifierWatcher on the bus Qt embeds its icon):
#  - process start to the tray icon shown and the program idle, median of N
#    launches signed out and N launches restoring a stored session;
#  - resident memory signed in with the dashboard open and closed (signed in
#    by typing into the dashboard a second launch opened), and signed in
#    without the dashboard ever opened;
#  - every figure beside a bare Qt tray program (bench_baretray: a
#    QApplication, a tray icon, a two-entry menu) measured in the same run;
#  - S seconds idle signed in with the dashboard closed: the program's CPU
#    time, its threads' wake-ups (voluntary context switches) and, under
#    strace, which waits ended by a timeout (the program's own timers) and
#    which by a file descriptor (the X server, D-Bus, the network).
# Needs the test harness's localbase and demo user:
#   scripts/with-test-services.sh BUILD bench/desktop/startup.sh BUILD
set -euo pipefail
export LC_ALL=C

build=$(cd "${1:?usage: startup.sh BUILD [--runs N] [--idle-seconds S] [--no-strace]}" && pwd); shift
runs=7 idle_seconds=60 use_strace=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --idle-seconds) idle_seconds=$2; shift 2 ;;
    --no-strace) use_strace=0; shift ;;
    *) echo "startup.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
program="$build/src/corvane"
[ -x "$program" ] || { echo "startup.sh: no program at $program (build the corvane target)" >&2; exit 2; }
bare="$build/bench/desktop/bench_baretray"
[ -x "$bare" ] || { echo "startup.sh: no $bare (build the bench_baretray target)" >&2; exit 2; }
[ -n "${CORVANE_TEST_BACKEND_URL:-}" ] || {
  echo "startup.sh: no localbase; run it as scripts/with-test-services.sh BUILD $0 BUILD" >&2; exit 2; }
for tool in Xvfb trayer xdotool xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "startup.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
if [ "$use_strace" = 1 ] && ! command -v strace >/dev/null; then
  echo "startup.sh: strace is missing (scripts/setup.sh installs it); or pass --no-strace" >&2; exit 2
fi

scratch=$(mktemp -d /tmp/corvane-startup.XXXXXX)
helpers=() pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  for p in "${helpers[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Measuring must not disturb what it measures: no assistive bridge, the
# program's own settings folder, and a private X server with a tray.
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON
export NO_AT_BRIDGE=1 XDG_CONFIG_HOME="$scratch/config"
display=":$(( 120 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
helpers+=($!)
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
trayer --edge top --align right --widthtype request --height 24 >"$scratch/trayer.log" 2>&1 &
helpers+=($!)
for _ in $(seq 1 100); do xdotool search --classname trayer >/dev/null 2>&1 && break; sleep 0.1; done
sleep 0.5  # the window exists a moment before trayer owns the tray selection

args=(--backend-url "$CORVANE_TEST_BACKEND_URL" --anon-key "$CORVANE_TEST_ANON_KEY" --site-url "http://127.0.0.1:9")
settings="$XDG_CONFIG_HOME/corvane/corvane.conf"

# A sleep without a process per call: read with a timeout from a pipe that never speaks.
exec {never}<> <(:)
pause() { read -r -t "$1" -u "$never" || true; }
# Microseconds now, into STAMP.
stamp() { local t=$EPOCHREALTIME; STAMP=$(( 10#${t/./} )); }
# The program's CPU time so far in nanoseconds: CPU for every thread, MAIN
# for the main thread, the one that runs the event loop.
cpu_ns() {
  local total=0 f v rest
  for f in /proc/"$1"/task/*/schedstat; do
    read -r v rest 2>/dev/null <"$f" || continue
    total=$(( total + v ))
  done
  CPU=$total
  { read -r MAIN rest </proc/"$1"/task/"$1"/schedstat; } 2>/dev/null || MAIN=0
}
# Resident memory in MiB with one decimal.
rss_mib() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' /proc/"$1"/status; }
# What the resident memory is made of: the heap and other private pages, the
# files mapped (libraries, fonts) and shared memory (the X server's images).
rss_parts() {
  awk '/^RssAnon:/ { a = $2 } /^RssFile:/ { f = $2 } /^RssShmem:/ { s = $2 }
       END { printf "anonymous %.1f, files %.1f, shared %.1f MiB", a / 1024, f / 1024, s / 1024 }' /proc/"$1"/status
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'; }
fail() { echo "startup.sh: $*" >&2; echo "--- the program said:" >&2; tail -20 "$scratch/program.log" >&2; exit 1; }

dashboard_shown() { xdotool search --onlyvisible --name '^Corvane$' >/dev/null 2>&1; }

# Waits until the program has used no CPU for `quiet` milliseconds; the
# moments, in microseconds, of its last activity into IDLE_AT and of its main
# thread's into MAIN_IDLE_AT. (GLib's worker threads, which the keyring
# library starts, end half a second after their last task: the event loop is
# idle well before the process is.)
wait_idle() {
  local quiet=${1:-1000} last main changed now
  cpu_ns "$pid"; last=$CPU; main=$MAIN; stamp; changed=$STAMP; MAIN_IDLE_AT=$STAMP
  while :; do
    pause 0.005
    cpu_ns "$pid"; stamp; now=$STAMP
    if [ "$CPU" != "$last" ]; then last=$CPU; changed=$now; fi
    if [ "$MAIN" != "$main" ]; then main=$MAIN; MAIN_IDLE_AT=$now; fi
    (( now - changed >= quiet * 1000 )) && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended"
  done
  IDLE_AT=$changed
}

# Starts the program; ICON_MS: process start to the tray icon viewable;
# READY_MS: to the later of that and the main thread's last activity before
# a second of quiet; QUIET_MS: to the whole process's last activity.
# The bare tray program instead with BARE=1.
launch() {
  local t0 icon class=corvane
  stamp; t0=$STAMP
  if [ "${BARE:-0}" = 1 ]; then
    "$bare" >>"$scratch/program.log" 2>&1 &
    class=bench_baretray
  else
    "$program" "${args[@]}" >>"$scratch/program.log" 2>&1 &
  fi
  pid=$!
  until xdotool search --onlyvisible --classname "$class" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its tray icon showed"
    stamp; (( STAMP - t0 < 20000000 )) || fail "no tray icon after 20 s"
  done
  stamp; icon=$STAMP
  wait_idle 1000
  dashboard_shown && fail "the dashboard opened at launch: the program found no tray"
  (( MAIN_IDLE_AT > icon )) || MAIN_IDLE_AT=$icon
  ICON_MS=$(( (icon - t0) / 1000 )) READY_MS=$(( (MAIN_IDLE_AT - t0) / 1000 )) QUIET_MS=$(( (IDLE_AT - t0) / 1000 ))
}
quit_program() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""; }

# Launches signed out or signed in, `runs` times; prints the medians.
launch_series() {
  local what=$1 i icons=() readies=() quiets=() rsses=()
  for (( i = 0; i < runs; i++ )); do
    launch
    icons+=("$ICON_MS"); readies+=("$READY_MS"); quiets+=("$QUIET_MS"); rsses+=("$(rss_mib "$pid")")
    LAST_PARTS=$(rss_parts "$pid")
    quit_program
  done
  printf '%s: tray icon shown %s ms, and the event loop idle %s ms (median of %d; each: %s) (goal <= 300)\n' \
    "$what" "$(printf '%s\n' "${icons[@]}" | median)" "$(printf '%s\n' "${readies[@]}" | median)" "$runs" "${readies[*]}"
  printf '  every thread quiet: %s ms (median)\n' "$(printf '%s\n' "${quiets[@]}" | median)"
  LAST_RSS=$(printf '%s\n' "${rsses[@]}" | median)
  LAST_READY=$(printf '%s\n' "${readies[@]}" | median)
}
# MiB over the bare program, and a time as a multiple of the bare program's.
over() { awk -v a="$1" -v b="$BARE_RSS" 'BEGIN { printf "%+.1f MiB over the bare program", a - b }'; }
times_bare() { awk -v a="$1" -v b="$BARE_READY" 'BEGIN { if (b > 0) printf "%.2fx the bare program", a / b }'; }

echo "corvane under Xvfb with trayer; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
BARE=1 launch_series "bare Qt tray program"
BARE_RSS=$LAST_RSS BARE_READY=$LAST_READY
echo "resident memory of the bare Qt tray program: ${BARE_RSS} MiB (median); last: $LAST_PARTS"
launch_series "launch signed out"
echo "  start: $(times_bare "$LAST_READY") (goal <= 1.25x); resident ${LAST_RSS} MiB, $(over "$LAST_RSS")"

# Signed in through the form: a second launch opens the dashboard; the form
# has the focus in the username field (nobody signed in here before).
launch
"$program" "${args[@]}" >>"$scratch/program.log" 2>&1 || fail "the second launch failed"
for _ in $(seq 1 200); do dashboard_shown && break; pause 0.05; done
dashboard_shown || fail "a second launch did not open the dashboard"
window=$(xdotool search --onlyvisible --name '^Corvane$' | head -1)
wait_idle 500
xdotool windowfocus --sync "$window"
xdotool type --delay 20 "$CORVANE_TEST_DEMO_USER"
xdotool key Tab
# The PIN through standard input, never on a command line.
printf '%s' "$CORVANE_TEST_DEMO_PIN" | xdotool type --delay 20 --file -
xdotool key Return
for _ in $(seq 1 300); do
  grep -qx "cv.lastUsername=$CORVANE_TEST_DEMO_USER" "$settings" 2>/dev/null && break
  pause 0.1
done
grep -qx "cv.lastUsername=$CORVANE_TEST_DEMO_USER" "$settings" 2>/dev/null || fail "the sign-in did not go through"
wait_idle 1500
open_rss=$(rss_mib "$pid") open_parts=$(rss_parts "$pid")
xdotool key Escape
for _ in $(seq 1 100); do dashboard_shown || break; pause 0.05; done
dashboard_shown && fail "Escape did not close the dashboard"
wait_idle 1500
closed_rss=$(rss_mib "$pid") closed_parts=$(rss_parts "$pid")
echo "resident memory signed in: dashboard open ${open_rss} MiB, closed ${closed_rss} MiB (goal <= 60)"
echo "  open: $open_parts; closed: $closed_parts"
echo "  dashboard closed: $(over "$closed_rss") (goal <= +16)"

# Idle, signed in, the dashboard closed: first untraced for the CPU time and
# the context switches, then under strace to tell timers from outside events.
threads() {
  local t name v n ns rest
  for t in /proc/"$pid"/task/*; do
    { read -r name <"$t/comm" && read -r ns rest <"$t/schedstat"; } 2>/dev/null || continue
    v=$(awk '/^voluntary_ctxt_switches:/ { print $2 }' "$t/status" 2>/dev/null) || continue
    n=$(awk '/^nonvoluntary_ctxt_switches:/ { print $2 }' "$t/status" 2>/dev/null) || continue
    echo "${t##*/} $name $v $n $ns"
  done
}
ticks() { awk '{ print $14 + $15 }' /proc/"$pid"/stat; }
threads >"$scratch/threads.before"; t_before=$(ticks)
pause "$idle_seconds"
threads >"$scratch/threads.after"; t_after=$(ticks)
# A thread that ended meanwhile is left out; one that began counts whole.
awk -v hz="$(getconf CLK_TCK)" -v secs="$idle_seconds" -v t=$(( t_after - t_before )) '
     NR == FNR { v[$1] = $3; n[$1] = $4; c[$1] = $5; next }
     { dv = $3 - v[$1]; dn = $4 - n[$1]; dc = $5 - c[$1]; wakes += dv; cpu += dc
       line[FNR] = sprintf("  thread %-7s %-16s %5d wake-ups (%d preempted), CPU %.4f s", $1, $2, dv, dn, dc / 1e9) }
     END { printf "idle %d s signed in: CPU %.4f s (threads), %.2f s (utime+stime) (goal < 0.1); %d wake-ups\n",
             secs, cpu / 1e9, t / hz, wakes
           for (i = 1; i <= FNR; i++) print line[i] }' "$scratch/threads.before" "$scratch/threads.after"

if [ "$use_strace" = 1 ]; then
  timeout -s INT "$idle_seconds" strace -f -qq -tt -p "$pid" -o "$scratch/strace.log" \
    -e trace=poll,ppoll,epoll_wait,epoll_pwait,select,pselect6,timerfd_settime,futex,nanosleep,clock_nanosleep \
    || true
  # Every wait that ended: by a timeout (a timer of the program's own), by a
  # descriptor (something from outside, or another thread), or otherwise
  # (a futex wait woken by another thread, a futex wake, a timer set).
  awk -v secs="$idle_seconds" '
    / resumed>/ { match($0, /<\.\.\. [a-z_0-9]+ resumed>/); call = substr($0, RSTART + 5, RLENGTH - 14) }
    !/ resumed>/ { call = $3; sub(/\(.*/, "", call) }
    /unfinished \.\.\.>$/ || !/ = / { next }
    { result = $0; sub(/.* = /, "", result)
      if (call ~ /sleep/ && result ~ /^0/) kind = "timeout"
      else if (result ~ /Timeout|ETIMEDOUT/) kind = "timeout"
      else if (call ~ /poll|select|epoll/ && result ~ /^[1-9]/) kind = "descriptor"
      else kind = "other"
      key = $1 " " call; count[key " " kind]++; total[kind]++ }
    END {
      printf "under strace for %d s: %d waits ended by a timeout, %d by a descriptor, %d otherwise\n", secs,
        total["timeout"], total["descriptor"], total["other"]
      for (k in count) { split(k, p, " "); printf "  thread %-7s %-16s %-10s %d\n", p[1], p[2], p[3], count[k] }
    }' "$scratch/strace.log"
  if grep -q . "$scratch/strace.log"; then
    echo "  the last waits:"
    grep -v 'unfinished' "$scratch/strace.log" | tail -5 | cut -c1-160 | sed 's/^/    /'
  fi
fi
quit_program

# Launches that restore the stored session, and the memory of one that never
# opened the dashboard.
launch_series "launch signed in (session restored)"
echo "  start: $(times_bare "$LAST_READY") (goal <= 1.25x)"
echo "resident memory signed in, dashboard never opened: ${LAST_RSS} MiB (median), $(over "$LAST_RSS"); last: $LAST_PARTS"
