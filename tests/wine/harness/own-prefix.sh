# A Wine prefix and a persistent server of a test folder's own, for tests that
# must not share the main prefix's server or settings. The prefix is a copy
# of the ready main prefix (about a second; a new one takes ten).
# Sourced by the folder's NAME-prefix.sh (usage: NAME-prefix.sh start|stop
# BUILD_DIR) once it has set
#   prefix_name     NAME: the prefix is BUILD_DIR/wineprefix-NAME;
# and, where the prefix needs more than a copy, defined
#   prepare_prefix  run once on a new prefix with WINEPREFIX, WINE, WINESERVER
#                   and build set, its output going to a log, under set -e:
#                   when any of its commands fails, the prefix stays unready
#                   and start fails.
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

# Runs one step of making the prefix, its output going to the log; a failed
# step ends start with a message naming the log.
step() {
  local what=$1
  shift
  "$@" >>"$log" 2>&1 </dev/null && return 0
  echo "$me: $what failed (exit status $?) for $prefix; see $log" >&2
  exit 1
}

case "$action" in
  start)
    if [ -z "${DISPLAY:-}" ]; then
      echo "$me: no DISPLAY; run the Windows tests through tests/wine/wine-session.sh" >&2
      exit 1
    fi
    # Marked ready only when every step worked: a half-made prefix would
    # be taken as ready by every later run. A copy older than the main
    # prefix is made again from it.
    if [ ! -f "$ready" ] || [ "$main_prefix/.halcyra-ready" -nt "$ready" ]; then
      rm -rf "$prefix" "$prefix.tmp"
      : >"$log"
      if [ -f "$main_prefix/.halcyra-ready" ]; then
        step "copying $main_prefix" cp -a "$main_prefix" "$prefix.tmp"
        rm -f "$prefix.tmp/.halcyra-ready"
        step "moving the copy into place" mv "$prefix.tmp" "$prefix"
      else
        echo "$me: creating Wine prefix $prefix"
        step "wineboot -i" "$WINE" wineboot -i
        step "reg add of the X11 Managed setting" \
          "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f
        step "setting the reported Windows build" bash "$(dirname "${BASH_SOURCE[0]}")/windows-build.sh"
      fi
      if declare -F prepare_prefix >/dev/null; then
        # set -e holds only where the status is not tested, hence the subshell
        # run as a plain command and its status read after.
        (
          set -e
          prepare_prefix
        ) >>"$log" 2>&1 </dev/null
        rc=$?
        if [ "$rc" -ne 0 ]; then
          echo "$me: preparing $prefix failed (exit status $rc); see $log" >&2
          exit 1
        fi
      fi
      # The registry is saved when the server ends.
      step "wineserver -w (saving the registry)" "$WINESERVER" -w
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
