#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix, starting Xvfb when
# there is no display. Sourced by the test steps; executable on its own:
#   tools/wine.sh program.exe args...
WINEPREFIX=${WINEPREFIX:-$PWD/${BUILD:-build}/wineprefix}
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
WINE=/usr/lib/wine/wine64
[[ -x $WINE ]] || WINE=$(command -v wine64 || command -v wine)
export WINE
ombrel_display() {
  if [[ -z "${DISPLAY:-}" ]]; then
    export DISPLAY=:${XVFB_NUM:-77}
    if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
      Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
      mkdir -p "$(dirname "$WINEPREFIX")" && echo $! >> "$(dirname "$WINEPREFIX")/xvfb.pids"
      for _ in $(seq 50); do xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break; sleep 0.1; done
    fi
  fi
}
ombrel_prefix() {
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$WINEPREFIX"
    "$WINE" wineboot -i >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w 2>/dev/null || true
  fi
}
# Ends the Wine processes of the prefix and the Xvfb servers started here.
ombrel_cleanup() {
  WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  local pids="$(dirname "$WINEPREFIX")/xvfb.pids"
  if [[ -f $pids ]]; then
    xargs -r kill 2>/dev/null < "$pids" || true
    rm -f "$pids"
  fi
}
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -e
  ombrel_display
  ombrel_prefix
  exec "$WINE" "$@"
fi
