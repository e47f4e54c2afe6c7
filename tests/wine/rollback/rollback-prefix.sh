#!/usr/bin/env bash
# The rollback tool ends every Halcyra.exe that its Wine server knows, so its
# tests get a Wine prefix and a persistent server of their own, apart from the
# main prefix where other tests run the real main program at the same time.
# usage: rollback-prefix.sh start|stop BUILD_DIR
set -uo pipefail
action=$1
build=$(cd "$2" && pwd)
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
main_prefix="$build/wineprefix"
prefix="$build/wineprefix-rollback"
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

for tool in "$WINE" "$WINESERVER"; do
  if [ ! -x "$tool" ]; then
    echo "rollback-prefix.sh: $tool not found; install wine64 (scripts/install-deps.sh)" >&2
    exit 127
  fi
done

case "$action" in
  start)
    if [ -z "${DISPLAY:-}" ]; then
      echo "rollback-prefix.sh: no DISPLAY; run the Windows tests through tests/wine/wine-session.sh" >&2
      exit 1
    fi
    if [ ! -f "$prefix/.halcyra-ready" ]; then
      rm -rf "$prefix" "$prefix.tmp"
      if [ -f "$main_prefix/.halcyra-ready" ]; then
        # A copy of the ready main prefix takes about a second; a new one ten.
        cp -a "$main_prefix" "$prefix.tmp" || exit 1
        mv "$prefix.tmp" "$prefix" || exit 1
      else
        echo "rollback-prefix.sh: creating Wine prefix $prefix"
        "$WINE" wineboot -i >"$build/wineboot-rollback.log" 2>&1 </dev/null
        "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
          >>"$build/wineboot-rollback.log" 2>&1 </dev/null
        "$WINESERVER" -w
        touch "$prefix/.halcyra-ready"
      fi
    fi
    # Every background process of this prefix writes to a file, never to the
    # pipe ctest reads, or ctest would wait for them to exit.
    "$WINESERVER" -p </dev/null >"$build/wineserver-rollback.log" 2>&1
    "$WINE" cmd /c exit </dev/null >"$build/wine-warm-rollback.log" 2>&1
    echo "rollback-prefix.sh: $prefix ready"
    ;;
  stop)
    "$WINESERVER" -k </dev/null >/dev/null 2>&1
    exit 0
    ;;
  *)
    echo "usage: rollback-prefix.sh start|stop BUILD_DIR" >&2
    exit 2
    ;;
esac
