#!/usr/bin/env bash
# The hosted service's own JavaScript client (pinned in conformance/package.json,
# installed by scripts/setup.sh) run against localbase with two fresh accounts.
. "$(dirname "$0")/lib.sh"

dir="$(cd "$(dirname "$0")" && pwd)/conformance"
command -v node >/dev/null || { echo "FAIL: node is not installed (run scripts/setup.sh)"; exit 1; }
[ -d "$dir/node_modules/@supabase/supabase-js" ] \
  || { echo "FAIL: the client is not installed in $dir (run scripts/setup.sh)"; exit 1; }

new_user 4826
export LB_USER_A=$user_name LB_PIN_A=4826
new_user 5937
export LB_USER_B=$user_name LB_PIN_B=5937
export LB_URL=$B LB_ANON_KEY=$K

cd "$dir" && exec node --test --test-reporter=spec client.test.mjs
