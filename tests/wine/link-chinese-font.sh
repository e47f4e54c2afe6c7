#!/usr/bin/env bash
# Links Debian's WenQuanYi Micro Hei to the dialog fonts of a Wine prefix, so
# that windows, controls and message boxes draw their Chinese texts as the
# system fonts do on Windows. A fresh prefix has no font with these glyphs.
# usage: WINEPREFIX=... link-chinese-font.sh   (the prefix's wineserver is
# stopped afterwards, so that the next start reads the links)
set -euo pipefail
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
if [ -z "${WINEPREFIX:-}" ]; then
  echo "link-chinese-font.sh: WINEPREFIX is not set" >&2
  exit 2
fi
if [ ! -f "$font" ]; then
  echo "link-chinese-font.sh: $font missing; install fonts-wqy-microhei (scripts/install-deps.sh)" >&2
  exit 127
fi
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
for name in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
  "$WINE" reg add "$key" /v "$name" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1 </dev/null
done
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true
