#!/usr/bin/env bash
# Builds the Windows programs and starts Halcyra (under Wine on Linux).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset windows
cmake --build --preset windows -j "$(nproc)"
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-halcyra}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ -z "${DISPLAY:-}" ]; then
  # No desktop: give Wine a virtual screen so the program can run.
  Xvfb :77 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  export DISPLAY=:77
  sleep 1
fi
# The program's texts are Chinese; a fresh prefix has no font for them.
bash scripts/wine-cjk-fonts.sh
exec /usr/lib/wine/wine64 build/windows/bin/Halcyra.exe "$@"
