#!/usr/bin/env bash
# Usage: test_installed.sh BUILD_DIR
# The programs as `cmake --install` lays them out, used the way a self-hoster
# starts: the installed localbase serving its default data folder on its
# default port, an account made with add-user, and corvane-cli signing in with
# no backend options at all (it finds the local backend and reads its key by
# itself). With the backend stopped, the refusal names the local server.
# Needs a session bus with an unlocked keyring (scripts/with-test-services.sh
# gives the suite one). Exits 77 (skipped) when something else serves the
# default port.
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d /tmp/corvane-installed.XXXXXX)
lb_pid="" cluster=""
stop_backend() {
    [ -n "$lb_pid" ] || return 0
    kill "$lb_pid" 2>/dev/null || true
    wait "$lb_pid" 2>/dev/null || true
    lb_pid=""
}
cleanup() {
    stop_backend
    # Started as root, localbase keeps its cluster under /var/lib.
    [ -z "$cluster" ] || rm -rf "$cluster"
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

url=http://127.0.0.1:54321
if curl -s -o /dev/null "$url/"; then
    echo "something already serves $url: skipped"
    exit 77
fi

prefix=$scratch/usr
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || {
    cat "$scratch/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
}
[ -f "$prefix/lib/systemd/user/corvane-localbase.service" ] || fail "no user unit under lib/systemd/user"
[ -x "$prefix/libexec/corvane/corvane-pdf-render" ] || fail "no PDF page helper under libexec/corvane"
"$prefix/bin/localbase" --help | grep -q '^Usage: localbase ' || fail "localbase --help"

# A home of its own: the default data folder and the programs' settings in it.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share XDG_CONFIG_HOME=$scratch/home/.config
mkdir -p "$HOME"
data=$XDG_DATA_HOME/corvane-localbase

"$prefix/bin/localbase" serve >"$scratch/localbase.out" 2>"$scratch/localbase.err" &
lb_pid=$!
for _ in $(seq 1 600); do
    curl -s -o /dev/null "$url/" && [ -s "$data/anon-key" ] && break
    kill -0 "$lb_pid" 2>/dev/null || break
    sleep 0.2
done
curl -s -o /dev/null "$url/" || {
    cat "$scratch/localbase.err" >&2
    echo "FAIL: the installed localbase did not start on $url" >&2
    exit 1
}
cluster_id=$(cat "$data/cluster-id" 2>/dev/null || true)
[ "$(id -u)" -ne 0 ] || [ -z "$cluster_id" ] || cluster=/var/lib/corvane-localbase/$cluster_id

printf '2468\n' | "$prefix/bin/localbase" add-user newbie >"$scratch/add.out" 2>"$scratch/add.err" ||
    fail "add-user: $(cat "$scratch/add.err")"

cli() { timeout 60 "$prefix/bin/corvane-cli" "$@"; }
status=0 && printf '2468\n' | cli --pin-stdin login newbie >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 0 ] || fail "login with no backend options: exit $status: $(cat "$scratch/err")"
status=0 && cli whoami >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 0 ] && grep -q '^newbie' "$scratch/out" || fail "whoami: exit $status: $(cat "$scratch/out" "$scratch/err")"

# The backend gone: the sign-in says which server and how to start it.
stop_backend
status=0 && printf '2468\n' | cli --pin-stdin login newbie >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 1 ] && grep -q 'localbase' "$scratch/err" ||
    fail "login with the backend stopped: exit $status: $(cat "$scratch/err")"

[ "$failures" -eq 0 ]
