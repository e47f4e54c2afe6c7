# A Wine prefix and a persistent server of a test folder's own, for tests that
# must not share the main prefix's server or settings. The prefix is a copy
# of the ready main prefix (about a second; a new one takes ten).
# Sourced by the folder's NAME-prefix.sh (usage: NAME-prefix.sh start|stop
# BUILD_DIR) once it has set
#   prefix_name     NAME: the prefix is BUILD_DIR/wineprefix-NAME;
# and, where the prefix needs more than a copy, defined
#   prepare_prefix  run once on a new prefix with WINEPREFIX, WINE, WINESERVER
#                   and build set, its output going to a log; when it fails
#                   the prefix stays unready and start fails.
set -uo pipefail
action=$1
build=$(cd "$2" && pwd)
me="$prefix_name-prefix.sh"
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
main_prefix="$build/wineprefix"
prefix="$build/wineprefix-$prefix_name"
ready="$prefix/.halcyra-$prefix_name-ready"
log="$build/wineboot-$prefix_name.log"
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

for tool in "$WINE" "$WINESERVER"; do
  if [ ! -x "$tool" ]; then
    echo "$me: $tool not found; install wine64 (scripts/install-deps.sh)" >&2
    exit 127
  fi
done

case "$action" in
  start)
    if [ -z "${DISPLAY:-}" ]; then
      echo "$me: no DISPLAY; run the Windows tests through tests/wine/wine-session.sh" >&2
      exit 1
    fi
    if [ ! -f "$ready" ]; then
      rm -rf "$prefix" "$prefix.tmp"
      : >"$log"
      if [ -f "$main_prefix/.halcyra-ready" ]; then
        cp -a "$main_prefix" "$prefix.tmp" || exit 1
        rm -f "$prefix.tmp/.halcyra-ready"
        mv "$prefix.tmp" "$prefix" || exit 1
      else
        echo "$me: creating Wine prefix $prefix"
        "$WINE" wineboot -i >>"$log" 2>&1 </dev/null
        "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$log" 2>&1 </dev/null
      fi
      if declare -F prepare_prefix >/dev/null; then
        prepare_prefix >>"$log" 2>&1 </dev/null || exit 1
      fi
      # The registry is saved when the server ends.
      "$WINESERVER" -w
      touch "$ready"
    fi
    # Background processes of this prefix write to files, never to the pipe
    # ctest reads, or ctest would wait for them to exit.
    "$WINESERVER" -p </dev/null >"$build/wineserver-$prefix_name.log" 2>&1
    "$WINE" cmd /c exit </dev/null >"$build/wine-warm-$prefix_name.log" 2>&1
    echo "$me: $prefix ready"
    ;;
  stop)
    "$WINESERVER" -k </dev/null >/dev/null 2>&1
    exit 0
    ;;
  *)
    echo "usage: $me start|stop BUILD_DIR" >&2
    exit 2
    ;;
esac
