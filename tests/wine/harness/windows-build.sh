#!/usr/bin/env bash
# Makes the Wine prefix in WINEPREFIX report Windows 10 of the given build to
# every program that starts in it afterwards. With no Version setting of
# Wine's own (the test prefixes have none), RtlGetVersion reports what these
# values say; a fresh prefix says Windows 7 (6.1.7601).
# usage: windows-build.sh [BUILD]
# Without BUILD: 19045 (Windows 10 22H2), the supported build that every test
# prefix reports unless its own script sets another.
set -euo pipefail
build=${1:-19045}
if ! [[ "$build" =~ ^[1-9][0-9]*$ ]]; then
  echo "windows-build.sh: the build must be a positive whole number, not '$build'" >&2
  exit 2
fi
: "${WINEPREFIX:?set WINEPREFIX}"
WINE=/usr/lib/wine/wine64
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
"$WINE" reg add "$key" /v CurrentVersion /t REG_SZ /d 10.0 /f
"$WINE" reg add "$key" /v CurrentBuildNumber /t REG_SZ /d "$build" /f
"$WINE" reg add "$key" /v CurrentBuild /t REG_SZ /d "$build" /f
