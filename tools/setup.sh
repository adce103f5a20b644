#!/usr/bin/env bash
# Installs every Debian package in tools/packages.txt that is not installed yet.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
while read -r p; do
  [[ -z "$p" || "$p" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done < tools/packages.txt
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# npm packages of the page tests, when there are any.
if [[ -f tests/e2e/package.json && ! -d tests/e2e/node_modules ]]; then
  (cd tests/e2e && npm ci --silent --no-audit --no-fund)
fi
# The icon packages the deck's icon sets are built from.
if [[ -f tools/icons/package.json && ! -d tools/icons/node_modules ]]; then
  (cd tools/icons && npm ci --silent --no-audit --no-fund)
fi
