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
for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
  "$WINE" reg add "$key" /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
done
# The links are read when the server starts: let it end and save the registry.
"$WINESERVER" -w
touch "$marker"
