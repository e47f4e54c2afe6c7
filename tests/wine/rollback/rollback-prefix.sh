#!/usr/bin/env bash
# The rollback tool ends every Halcyra.exe that its Wine server knows, so its
# tests get a Wine prefix and a persistent server of their own, apart from the
# main prefix where other tests run the real main program at the same time.
# usage: rollback-prefix.sh start|stop BUILD_DIR
prefix_name=rollback
source "$(cd "$(dirname "$0")" && pwd)/../harness/own-prefix.sh"
