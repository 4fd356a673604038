#!/usr/bin/env bash
# Usage: kwallet.sh TST_KEYCHAIN CORVANE_CLI
# The session kept in KWallet, the store QtKeychain picks on KDE Plasma 5:
# on a private session bus that offers kwalletd5 and nothing else (no Secret
# Service, so a value that went anywhere but the wallet fails), with the
# local wallet opened as a KDE login opens it (its key handed over by PAM: no
# password dialog, no first-use wizard), the keychain tests run, then the
# harness's demo user signs in with corvane-cli, a new process reads the
# session back from the wallet, and signing out removes it from the wallet.
# Skipped (77) without kwalletd5 or the harness's localbase.
set -uo pipefail
if [ "${1:-}" != --inner ]; then
  command -v kwalletd5 >/dev/null || { echo "kwallet: kwalletd5 is not installed"; exit 77; }
  [ -n "${CORVANE_TEST_BACKEND_URL:-}" ] || { echo "kwallet: no localbase from the harness"; exit 77; }
  scratch=$(mktemp -d /tmp/corvane-kwallet.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/services"
  "$(dirname "$0")/../../scripts/session-bus-config.sh" "$scratch/services" >"$scratch/bus.conf"
  SCRATCH=$scratch dbus-run-session --config-file="$scratch/bus.conf" -- "$0" --inner "$@" 2> >(grep -v "fd limit" >&2)
  exit $?
fi
shift
keychain_tests=$1 cli=$2
export HOME=$SCRATCH/home XDG_CONFIG_HOME=$SCRATCH/home/.config XDG_DATA_HOME=$SCRATCH/home/.local/share
export XDG_RUNTIME_DIR=$SCRATCH/runtime
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true QT_QPA_PLATFORM=offscreen

# The local wallet open from the start, as a KDE login with PAM leaves it.
kwalletd=$(/usr/bin/python3 "$(dirname "$0")/kwallet-login.py") || exit 1
trap 'kill "$kwalletd" 2>/dev/null' EXIT
wallet() { # method args...
  gdbus call --session --dest org.kde.kwalletd5 --object-path /modules/kwalletd5 --method "org.kde.KWallet.$1" "${@:2}"
}

"$keychain_tests" || { echo "kwallet: the keychain tests failed with KWallet as the store"; exit 1; }

handle=$(wallet open kdewallet 0 kwallet-test | tr -dc 0-9)
entries() { wallet entryList "$handle" io.corvane.session kwallet-test; }
options=(--backend-url "$CORVANE_TEST_BACKEND_URL" --anon-key "$CORVANE_TEST_ANON_KEY")
printf '%s\n' "$CORVANE_TEST_DEMO_PIN" | "$cli" "${options[@]}" --pin-stdin login "$CORVANE_TEST_DEMO_USER" ||
  { echo "kwallet: sign-in failed"; exit 1; }
case "$(entries)" in
  *auth-token*) echo "kwallet: signed in, the wallet holds $(entries)" ;;
  *) echo "kwallet: after the sign-in the wallet holds $(entries)"; exit 1 ;;
esac
who=$("$cli" "${options[@]}" whoami) || { echo "kwallet: a new process did not find the session"; exit 1; }
[ "${who%%$'\t'*}" = "$CORVANE_TEST_DEMO_USER" ] || { echo "kwallet: whoami said '$who'"; exit 1; }
echo "kwallet: a new process read the session back: $who"
"$cli" "${options[@]}" logout || { echo "kwallet: sign-out failed"; exit 1; }
case "$(entries)" in
  *auth-token*) echo "kwallet: after the sign-out the wallet still holds $(entries)"; exit 1 ;;
esac
if "$cli" "${options[@]}" whoami >/dev/null 2>&1; then echo "kwallet: still signed in after the sign-out"; exit 1; fi
echo "kwallet: signed out, the wallet's item is gone"
