#!/bin/sh
# Runs a Windows program under Wine inside a test session started by
# tests/wine/wine-session.sh (one Xvfb, one persistent wineserver, one prefix).
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
  echo "wine-run.sh: no Wine session (WINEPREFIX/DISPLAY unset); run the Windows tests through tests/wine/wine-session.sh" >&2
  exit 127
fi
WINE=${HALCYRA_WINE:-/usr/lib/wine/wine64}
if [ ! -x "$WINE" ]; then
  echo "wine-run.sh: $WINE not found; install the wine64 package" >&2
  exit 127
fi
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec "$WINE" "$@"
