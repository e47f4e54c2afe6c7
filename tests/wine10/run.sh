#!/usr/bin/env bash
# The compositor under Wine 10, after the native and the windows builds: the
# frame types drawn by the glslang build on lavapipe first, then the Windows
# test program in the trixie root (tests/wine10/wine10-session.sh), which
# draws them through Direct3D 11 and compares.
set -euo pipefail
cd "$(dirname "$0")/../.."
tool=build/native/tests/shader/shader_reference_frames
exe=build/windows/testbin/compositor_wine10_test.exe
for f in "$tool" "$exe"; do
  [ -f "$f" ] || { echo "tests/wine10/run.sh: $f missing; build the native and windows presets first" >&2; exit 1; }
done
frames=build/trixie/lavapipe-frames
rm -rf "$frames"
mkdir -p "$frames"
"$tool" "$frames"
exec bash tests/wine10/wine10-session.sh env HALCYRA_LAVAPIPE_FRAMES="$frames" wine64 "$exe" --gtest_color=no "$@"
