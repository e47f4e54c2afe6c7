#!/usr/bin/env bash
# Builds everything and runs every test: the native unit and shader tests,
# then the Windows programs and their integration tests under Wine, then the
# compositor under Wine 10 in a Debian trixie root (made in build/ on first
# use; needs root and Debian's package registry then).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake --preset native
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

cmake --preset windows
cmake --build --preset windows -j "$jobs"
bash tests/wine/wine-session.sh build/windows ctest --preset windows -j "$jobs"
bash tests/wine10/run.sh
