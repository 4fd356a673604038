#!/usr/bin/env bash
# Usage: test_packages.sh BUILD_DIR VERSION
# Packs the Debian packages from an already built tree, unpacks them into a
# throw-away root with dpkg-deb -x and checks what installing them would give:
# the files, the dependencies, the programs' --version and --help, the desktop
# entry and AppStream data, and lintian's verdict.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
scratch=$(mktemp -d /tmp/corvane-packages.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

(cd "$build" && cpack -G DEB -B "$scratch/cpack") >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
}
desktop_deb=$(ls "$scratch"/cpack/corvane_"$version"-*.deb)
backend_deb=$(ls "$scratch"/cpack/corvane-localbase_"$version"-*.deb)
root=$scratch/root
backend_root=$scratch/backend-root
dpkg-deb -x "$desktop_deb" "$root"
dpkg-deb -x "$backend_deb" "$backend_root"

# What each package holds.
for f in usr/bin/corvane usr/bin/corvane-cli usr/libexec/corvane/corvane-pdf-render \
    usr/share/applications/io.corvane.Corvane.desktop \
    usr/share/metainfo/io.corvane.Corvane.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/io.corvane.Corvane.svg \
    usr/share/icons/hicolor/16x16/apps/io.corvane.Corvane.png \
    usr/share/icons/hicolor/256x256/apps/io.corvane.Corvane.png \
    usr/share/icons/hicolor/scalable/status/corvane-tray-symbolic.svg \
    usr/share/kio/servicemenus/io.corvane.Corvane.upload.desktop \
    usr/share/bash-completion/completions/corvane-cli \
    usr/share/man/man1/corvane-cli.1.gz \
    usr/share/doc/corvane/copyright; do
    [ -e "$root/$f" ] || fail "corvane lacks /$f"
done
[ -x "$backend_root/usr/bin/localbase" ] || fail "corvane-localbase lacks /usr/bin/localbase"
unit=$backend_root/usr/lib/systemd/user/corvane-localbase.service
for f in usr/lib/systemd/user/corvane-localbase.service usr/share/man/man1/localbase.1.gz \
    usr/share/doc/corvane-localbase/copyright; do
    [ -e "$backend_root/$f" ] || fail "corvane-localbase lacks /$f"
done
[ ! -e "$root/usr/bin/localbase" ] || fail "the desktop package carries localbase"
file "$root/usr/bin/corvane-cli" | grep -q 'not stripped' && fail "corvane-cli is not stripped"

# Dependencies: computed from the binaries, PostgreSQL only for the backend.
field() { dpkg-deb -f "$1" "$2"; }
field "$desktop_deb" Depends | grep -q 'libqt6core6' || fail "corvane: no library dependencies: $(field "$desktop_deb" Depends)"
field "$desktop_deb" Depends | grep -q 'postgresql' && fail "corvane depends on PostgreSQL"
field "$desktop_deb" Recommends | grep -q 'gnome-keyring' || fail "corvane does not recommend a Secret Service"
# Built without a hosted backend, the program talks to a localbase on this machine.
hosted_key=$(sed -n 's/^CORVANE_ANON_KEY:STRING=//p' "$build/CMakeCache.txt")
if [ -z "$hosted_key" ]; then
    field "$desktop_deb" Recommends | grep -q 'corvane-localbase' || fail "corvane does not recommend corvane-localbase"
else
    field "$desktop_deb" Recommends | grep -q 'corvane-localbase' && fail "a hosted build recommends corvane-localbase"
fi
field "$backend_deb" Depends | grep -q 'postgresql-15' || fail "corvane-localbase does not depend on PostgreSQL 15"
field "$backend_deb" Depends | grep -q 'libpq5' || fail "corvane-localbase: no library dependencies"

# The user service: it runs the installed program on the default data folder
# and comes back after a failure; systemd reads it without a complaint (with
# the unpacked program in place of /usr/bin/localbase, which it checks).
grep -qx 'ExecStart=/usr/bin/localbase serve' "$unit" || fail "the unit runs '$(grep ExecStart "$unit")'"
grep -qx 'Restart=on-failure' "$unit" || fail "the unit does not restart on failure"
grep -qx 'WantedBy=default.target' "$unit" || fail "the unit cannot be enabled for the session"
if command -v systemd-analyze >/dev/null; then
    mkdir -m 700 "$scratch/runtime"
    sed "s|/usr/bin/localbase|$backend_root/usr/bin/localbase|" "$unit" >"$scratch/corvane-localbase.service"
    (cd "$scratch" && XDG_RUNTIME_DIR="$scratch/runtime" systemd-analyze verify --user --man=no \
        corvane-localbase.service) >"$scratch/verify.log" 2>&1 && [ ! -s "$scratch/verify.log" ] ||
        fail "systemd-analyze verify: $(cat "$scratch/verify.log")"
else
    echo "systemd-analyze is not installed: the unit is not verified" >&2
fi
# The man page is written from localbase --help, which names every command.
man_text=$(zcat "$backend_root/usr/share/man/man1/localbase.1.gz" | sed 's/\\-/-/g')  # roff writes - as \-
for word in serve add-user reset-pin list-users systemctl; do
    grep -q -- "$word" <<<"$man_text" || fail "the localbase man page does not mention $word"
done
# Removal stops running backends; purge removes root's clusters.
dpkg-deb -I "$backend_deb" prerm 2>/dev/null | grep -q 'start-stop-daemon --stop' || fail "no prerm stopping localbase"
dpkg-deb -I "$backend_deb" postrm 2>/dev/null | grep -q '/var/lib/corvane-localbase' || fail "no postrm purging its state"

# The installed programs. No session bus and a backend where nothing
# listens: --version and --help must need neither the keyring nor the network.
# The desktop program is checked once it answers them (its man page, written
# from its --help, is then in the package).
programs=(corvane-cli)
[ -e "$root/usr/share/man/man1/corvane.1.gz" ] && programs+=(corvane)
# In English, from the catalogue the installed programs carry.
run() {
    LANGUAGE=en DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus" QT_QPA_PLATFORM=offscreen \
        timeout 30 "$root/usr/bin/$1" --backend-url http://127.0.0.1:9 "$2" >"$scratch/out" 2>"$scratch/err"
}
for program in "${programs[@]}"; do
    status=0 && run "$program" --version || status=$?
    [ "$status" -eq 0 ] && [ "$(cat "$scratch/out")" = "$program $version" ] && [ ! -s "$scratch/err" ] ||
        fail "$program --version: exit $status, out '$(cat "$scratch/out")', err '$(cat "$scratch/err")'"
    status=0 && run "$program" --help || status=$?
    [ "$status" -eq 0 ] && head -n1 "$scratch/out" | grep -q "^Usage: $program " && [ ! -s "$scratch/err" ] ||
        fail "$program --help: exit $status, err '$(cat "$scratch/err")'"
    status=0 && run "$program" --bogus || status=$?
    # A usage error is one line naming the mistake and where help is.
    [ "$status" -eq 2 ] && [ "$(wc -l <"$scratch/err")" -eq 1 ] && grep -q "^$program: .*bogus.* (see $program --help)$" "$scratch/err" \
        && [ ! -s "$scratch/out" ] ||
        fail "$program --bogus: exit $status, out '$(cat "$scratch/out")', err '$(cat "$scratch/err")'"
done

# localbase answers --help and --version without a data folder or a database.
status=0 && HOME=/nonexistent timeout 30 "$backend_root/usr/bin/localbase" --help >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 0 ] && head -n1 "$scratch/out" | grep -q '^Usage: localbase ' && [ ! -s "$scratch/err" ] ||
    fail "localbase --help: exit $status, err '$(cat "$scratch/err")'"
[ "$("$backend_root/usr/bin/localbase" --version)" = "localbase $version" ] || fail "localbase --version"

# The desktop data as desktops and software centres read it.
desktop-file-validate "$root/usr/share/applications/io.corvane.Corvane.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.corvane.Corvane.metainfo.xml" >"$scratch/as.log" 2>&1 || {
    cat "$scratch/as.log" >&2
    fail "metainfo"
}
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/io.corvane.Corvane.metainfo.xml" ||
    fail "the metainfo does not list release $version"
# Dolphin's service menu is KDE's own format (desktop-file-validate refuses
# its Type=Service): check that it runs the program the package installs.
menu=$root/usr/share/kio/servicemenus/io.corvane.Corvane.upload.desktop
exec_line=$(sed -n 's/^Exec=//p' "$menu")
[ "$exec_line" = "corvane %F" ] && [ -x "$root/usr/bin/corvane" ] || fail "service menu runs '$exec_line'"
grep -qx 'Name\[ko\]=Corvane에 업로드' "$menu" || fail "service menu has no Korean name"

# lintian: no errors (warnings are printed for the record).
lintian --fail-on error "$desktop_deb" "$backend_deb" >"$scratch/lintian.log" 2>&1 || fail "lintian errors"
grep -v 'running with root privileges' "$scratch/lintian.log" >&2 || true

[ "$failures" -eq 0 ]
