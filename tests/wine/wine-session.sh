#!/usr/bin/env bash
# Runs a command inside one Wine test session: one Xvfb display, one Wine
# prefix in the build tree and one persistent wineserver, all stopped after.
# usage: wine-session.sh BUILD_DIR COMMAND [ARGS...]
set -uo pipefail
build=$(cd "$1" && pwd); shift
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
for tool in "$WINE" "$WINESERVER" "$(command -v Xvfb || true)"; do
  if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "wine-session.sh: missing tool (${tool:-Xvfb}); install wine64 and xvfb (scripts/install-deps.sh)" >&2
    exit 127
  fi
done

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

# A display of our own, whatever the caller has.
rm -f "$build/xvfb.display"
Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9>"$build/xvfb.display" >"$build/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$build/xvfb.display" ] && break
  sleep 0.1
done
if [ ! -s "$build/xvfb.display" ]; then
  echo "wine-session.sh: Xvfb did not start (see $build/xvfb.log)" >&2
  kill "$xvfb_pid" 2>/dev/null
  exit 1
fi
export DISPLAY=":$(tr -d '\n' < "$build/xvfb.display")"

stop_all() {
  for prefix in "$build"/wineprefix*; do
    [ -d "$prefix" ] && WINEPREFIX="$prefix" "$WINESERVER" -k >/dev/null 2>&1
  done
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
}
trap stop_all EXIT

# The prefix is marked ready only when every step of its making worked: a
# half-made one would be taken as ready by every later run, and its faults
# would show up as failures of unrelated tests.
log="$build/wineboot.log"
prefix_step() {
  local what=$1
  shift
  "$@" >>"$log" 2>&1 </dev/null && return 0
  echo "wine-session.sh: $what failed (exit status $?) for $WINEPREFIX; see $log" >&2
  exit 1
}
# A prefix made before the test prefixes reported Windows 10 still says 6.1:
# it is made again.
if [ ! -f "$WINEPREFIX/.halcyra-ready" ] || ! grep -qF '"CurrentVersion"="10.0"' "$WINEPREFIX/system.reg"; then
  echo "wine-session.sh: creating Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  : >"$log"
  prefix_step "wineboot -i" "$WINE" wineboot -i
  # Without a window manager, unmanaged windows avoid a 2 s wait per dialog close.
  prefix_step "reg add of the X11 Managed setting" \
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f
  # A fresh prefix reports Windows 7, where the program does not ask for
  # capture exclusion: the tests take the path of a supported system.
  prefix_step "setting the reported Windows build" bash "$(dirname "$0")/harness/windows-build.sh"
  # The registry reaches the prefix's files only when the server ends.
  prefix_step "wineserver -w (saving the registry)" "$WINESERVER" -w
  touch "$WINEPREFIX/.halcyra-ready"
fi
# Menus and boxes in the tests' screen captures must show their Chinese text.
if ! bash "$(dirname "$0")/../../scripts/wine-cjk-fonts.sh"; then
  echo "wine-session.sh: could not link the Chinese font into $WINEPREFIX" >&2
  exit 1
fi

"$WINESERVER" -p
# Warm the server so each later start costs little and ctest's pipes close.
"$WINE" cmd /c exit >"$build/wine-warm.log" 2>&1

"$@"
rc=$?
exit $rc
