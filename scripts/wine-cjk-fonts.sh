#!/usr/bin/env bash
# Links Debian's WenQuanYi Micro Hei to the dialog fonts of the Wine prefix in
# WINEPREFIX, so that menus, message boxes and controls show Chinese text
# (a fresh prefix has no font with Chinese glyphs). Done once per prefix.
set -euo pipefail
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
: "${WINEPREFIX:?set WINEPREFIX}"
if [ ! -f "$font" ]; then
  echo "wine-cjk-fonts.sh: $font missing; install fonts-wqy-microhei (scripts/install-deps.sh)" >&2
  exit 1
fi
marker="$WINEPREFIX/.halcyra-cjk-fonts"
[ -f "$marker" ] && exit 0
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
# Quiet when it works; on a failure, the failed step's own output and no
# marker, so that the next run tries again. The output goes through a file:
# the wineserver that a step starts keeps its output open, and a pipe would
# wait for the server to end.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
step() {
  "$@" >"$out" 2>&1 </dev/null && return 0
  echo "wine-cjk-fonts.sh: '$*' failed (exit status $?) in $WINEPREFIX:" >&2
  cat "$out" >&2
  exit 1
}
for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
  step "$WINE" reg add "$key" /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f
done
# The links are read when the server starts: let it end and save the registry.
step "$WINESERVER" -w
touch "$marker"
