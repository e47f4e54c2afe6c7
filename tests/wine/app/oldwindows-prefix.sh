#!/usr/bin/env bash
# The tests of a Windows older than 10 2004 run in a Wine prefix and server of
# their own that report Windows 10 1809 (build 17763): the reported build
# reaches every program that starts in a prefix, so it cannot share one.
# usage: oldwindows-prefix.sh start|stop BUILD_DIR
here=$(cd "$(dirname "$0")" && pwd)
prefix_name=oldwindows

prepare_prefix() {
  bash "$here/../harness/windows-build.sh" 17763
}

source "$here/../harness/own-prefix.sh"
