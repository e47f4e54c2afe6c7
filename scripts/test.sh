#!/usr/bin/env bash
# Builds everything and runs every test: the native unit and shader tests,
# then the Windows programs and their integration tests under Wine.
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
