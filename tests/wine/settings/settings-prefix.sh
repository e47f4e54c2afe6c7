#!/usr/bin/env bash
# The settings windows' tests run in a Wine prefix and server of their own:
# a virtual desktop of 1366 x 768, smaller than the effect window is tall, and
# the Chinese font linked to the dialog fonts so that screenshots show the
# labels. A copy of the ready main prefix takes about a second.
# usage: settings-prefix.sh start|stop BUILD_DIR
set -uo pipefail
action=$1
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
main_prefix="$build/wineprefix"
prefix="$build/wineprefix-settings"
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

for tool in "$WINE" "$WINESERVER"; do
  if [ ! -x "$tool" ]; then
    echo "settings-prefix.sh: $tool not found; install wine64 (scripts/install-deps.sh)" >&2
    exit 127
  fi
done

case "$action" in
  start)
    if [ -z "${DISPLAY:-}" ]; then
      echo "settings-prefix.sh: no DISPLAY; run the Windows tests through tests/wine/wine-session.sh" >&2
      exit 1
    fi
    if [ ! -f "$prefix/.halcyra-settings-ready" ]; then
      rm -rf "$prefix" "$prefix.tmp"
      if [ -f "$main_prefix/.halcyra-ready" ]; then
        cp -a "$main_prefix" "$prefix.tmp" || exit 1
        rm -f "$prefix.tmp/.halcyra-ready"
        mv "$prefix.tmp" "$prefix" || exit 1
      else
        echo "settings-prefix.sh: creating Wine prefix $prefix"
        "$WINE" wineboot -i >"$build/wineboot-settings.log" 2>&1 </dev/null
        "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
          >>"$build/wineboot-settings.log" 2>&1 </dev/null
      fi
      # Every program of this prefix runs on one virtual desktop of this size.
      "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f \
        >>"$build/wineboot-settings.log" 2>&1 </dev/null
      "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1366x768 /f \
        >>"$build/wineboot-settings.log" 2>&1 </dev/null
      bash "$here/../../../scripts/wine-cjk-fonts.sh" >>"$build/wineboot-settings.log" 2>&1 </dev/null || exit 1
      # The server of these set-up commands started the desktop before it was
      # set to the virtual one; a desktop lives as long as its server, so
      # the tests must get a server of their own.
      "$WINESERVER" -k </dev/null >/dev/null 2>&1
      "$WINESERVER" -w </dev/null >/dev/null 2>&1
      touch "$prefix/.halcyra-settings-ready"
    fi
    # Background processes of this prefix write to files, never to the pipe
    # ctest reads, or ctest would wait for them to exit.
    "$WINESERVER" -p </dev/null >"$build/wineserver-settings.log" 2>&1
    "$WINE" cmd /c exit </dev/null >"$build/wine-warm-settings.log" 2>&1
    echo "settings-prefix.sh: $prefix ready"
    ;;
  stop)
    "$WINESERVER" -k </dev/null >/dev/null 2>&1
    exit 0
    ;;
  *)
    echo "usage: settings-prefix.sh start|stop BUILD_DIR" >&2
    exit 2
    ;;
esac
