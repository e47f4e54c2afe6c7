#!/usr/bin/env bash
# Builds everything and runs every test: first a configure of the Windows
# programs without the tests (as on Windows, where no GoogleTest lies), then
# the native unit and shader tests, then the Windows programs and their
# integration tests under Wine, then the compositor under Wine 10 in a Debian
# trixie root (made in build/ on first use; needs root and Debian's package
# registry then).
#
# Each stage announces itself; when one fails, the last line on stderr names
# it. Configure and build output goes to build/logs/test-*-build.log and its
# end is shown on failure; test output stays on stdout, where CI reads
# ctest's summary. JOBS overrides the number of parallel jobs (nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-log.sh

jobs=${JOBS:-$(nproc)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "test.sh: JOBS must be a positive whole number, not '$jobs'" >&2
  exit 2
fi
logs=build/logs
mkdir -p "$logs"

stage=""
begin() {
  stage=$1
  echo "test.sh: stage: $stage"
}
report() {
  local rc=$?
  # Nothing on success: the run ends with the tests' own summary.
  [ "$rc" -eq 0 ] || echo "test.sh: FAILED stage: ${stage:-start} (exit status $rc)" >&2
}
trap report EXIT

begin "dependencies"
bash scripts/install-deps.sh

begin "Windows configure without tests"
# A build on Windows has no GoogleTest: the programs must configure without
# it. Configured only, in a folder of its own; the full build follows.
: >"$logs/test-windows-notests-build.log"
build_logged "$logs/test-windows-notests-build.log" cmake --preset windows -B build/windows-notests \
  -DBUILD_TESTING=OFF -DHALCYRA_GTEST_SOURCE_DIR="$PWD/build/no-googletest-here"

begin "native build"
: >"$logs/test-native-build.log"
build_logged "$logs/test-native-build.log" cmake --preset native
build_logged "$logs/test-native-build.log" cmake --build --preset native -j "$jobs"

begin "native tests"
ctest --preset native -j "$jobs"

begin "Windows build"
: >"$logs/test-windows-build.log"
build_logged "$logs/test-windows-build.log" cmake --preset windows
build_logged "$logs/test-windows-build.log" cmake --build --preset windows -j "$jobs"

begin "Wine tests"
bash tests/wine/wine-session.sh build/windows ctest --preset windows -j "$jobs"

begin "Wine 10"
bash tests/wine10/run.sh
