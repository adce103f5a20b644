#!/usr/bin/env bash
# Page tests: the pure page helpers under node's test runner, then the panes in
# Debian's chromium against the host build's panel server. Screenshots of the
# main panes land in $BUILD/page-shots.
set -uo pipefail
cd "$(dirname "$0")/../.."
B=${BUILD:-build}
fails=0
if node --test tests/page/ >/tmp/ombrel-node-tests.$$ 2>&1; then
  echo "ok   page helpers under node ($(grep -c '^ok ' /tmp/ombrel-node-tests.$$) tests)"
else
  cat /tmp/ombrel-node-tests.$$
  echo "FAIL page helpers under node"
  fails=1
fi
rm -f /tmp/ombrel-node-tests.$$
if [[ ! -d tests/e2e/node_modules ]]; then
  (cd tests/e2e && npm ci --silent --no-audit --no-fund) || { echo "page: 0 passed, 1 failed"; exit 1; }
fi
BABS=$(realpath "$B")
out=$(cd tests/e2e && BUILD="$BABS" timeout 720 node run.js 2>&1)
rc=$?
echo "$out" | grep -v '^page: '
line=$(echo "$out" | grep '^page: ' | tail -1)
p=$(echo "$line" | sed -n 's/^page: \([0-9]*\) passed.*/\1/p'); p=${p:-0}
f=$(echo "$line" | sed -n 's/.* \([0-9]*\) failed$/\1/p'); f=${f:-1}
[[ $rc != 0 && $f == 0 ]] && f=1
node_ok=$((1 - fails))
echo "page: $((p + node_ok)) passed, $((f + fails)) failed"
[[ $f == 0 && $fails == 0 ]]
