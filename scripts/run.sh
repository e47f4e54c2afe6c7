#!/usr/bin/env bash
# Builds the Windows programs and starts Halcyra (under Wine on Linux). The
# build's output goes to build/logs/run-windows-build.log, shown when the
# build fails. JOBS overrides the number of parallel jobs (nproc).
#
# Without a desktop (no DISPLAY), Halcyra gets a virtual screen of its own on
# the first free display. When Halcyra ends, the script waits for the prefix's
# wineserver to finish (it saves the registry as it ends) and then stops that
# screen. Stopping the script (^C, kill) ends Halcyra too, and with a screen
# of its own the prefix's other programs. Nothing it started is left behind.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-log.sh
bash scripts/install-deps.sh
log=build/logs/run-windows-build.log
mkdir -p build/logs
: >"$log"
build_logged "$log" cmake --preset windows
build_logged "$log" cmake --build --preset windows -j "${JOBS:-$(nproc)}"

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-halcyra}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

halcyra_pid=""
xvfb_pid=""
xvfb_dir=""
finish() {
  local rc=$?
  trap - EXIT INT TERM HUP
  # Stopped by a signal while Halcyra runs: it goes too, as it did when
  # this script was Halcyra itself.
  if [ -n "$halcyra_pid" ] && kill -0 "$halcyra_pid" 2>/dev/null; then
    kill "$halcyra_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || "$WINESERVER" -k >/dev/null 2>&1 || true
  fi
  if [ -n "$xvfb_pid" ]; then
    # The prefix's server and Wine's own services outlive Halcyra by a few
    # seconds and need the screen until they have ended.
    "$WINESERVER" -w >/dev/null 2>&1 || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  [ -z "$xvfb_dir" ] || rm -rf "$xvfb_dir"
  exit "$rc"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "run.sh: Xvfb missing; install xvfb (scripts/install-deps.sh)" >&2; exit 1; }
  # Xvfb picks a free display and writes its number once it takes clients.
  xvfb_dir=$(mktemp -d)
  Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9>"$xvfb_dir/display" >"$xvfb_dir/log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$xvfb_dir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$xvfb_dir/display" ]; then
    echo "run.sh: the virtual screen (Xvfb) did not start; its output:" >&2
    cat "$xvfb_dir/log" >&2
    exit 1
  fi
  export DISPLAY=":$(tr -d '\n' <"$xvfb_dir/display")"
  echo "run.sh: Halcyra runs on the virtual screen $DISPLAY"
fi

# The program's texts are Chinese; a fresh prefix has no font for them.
bash scripts/wine-cjk-fonts.sh
# In the background, so that a signal to this script reaches the trap at
# once rather than after Halcyra has ended.
"$WINE" build/windows/bin/Halcyra.exe "$@" &
halcyra_pid=$!
wait "$halcyra_pid"
