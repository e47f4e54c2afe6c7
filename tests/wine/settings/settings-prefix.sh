#!/usr/bin/env bash
# The settings windows' tests run in a Wine prefix and server of their own:
# a virtual desktop of 1366 x 768, smaller than the effect window is tall, and
# the Chinese font linked to the dialog fonts so that screenshots show the
# labels.
# usage: settings-prefix.sh start|stop BUILD_DIR
here=$(cd "$(dirname "$0")" && pwd)
prefix_name=settings

prepare_prefix() {
  # Every program of this prefix runs on one virtual desktop of this size.
  "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f
  "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1366x768 /f
  bash "$here/../../../scripts/wine-cjk-fonts.sh"
}

source "$here/../harness/own-prefix.sh"
