#!/usr/bin/env bash
# Performance figures, one a line as "name value unit": the compositor on
# lavapipe (and any further figures the shader benchmark prints), the
# constants build, and one whole frame tick of the effect engine at full
# load. An optimised build without sanitizers, apart from the test build;
# not part of the test command. Exits non-zero when the tick takes 10 us or
# more. The build's output goes to build/logs/bench-build.log, shown on
# stderr when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-log.sh
bash scripts/install-deps.sh >/dev/null
build=build/bench
log=build/logs/bench-build.log
mkdir -p build/logs
: >"$log"
build_logged "$log" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALCYRA_SANITIZE=OFF
build_logged "$log" cmake --build "$build" -j 4 --target shader_compositor_bench gpu_constants_bench tick_engine_bench

mkdir -p "$build/mesa-cache"
# The compositor's own verdict (its exit status) is a figure here, not a
# failure of the command.
VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json MESA_SHADER_CACHE_DIR="$PWD/$build/mesa-cache" \
  "$build/tests/shader/shader_compositor_bench" "${BENCH_REPEAT:-20}" || true

"$build/tests/native/gpu/gpu_constants_bench" --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null |
  awk -F, '$1 ~ /BM_BuildConstantsFullLoad/ { printf "constants_build_full_ns %.1f %s\n", $4, $5 }'

"$build/tests/native/frame_tick/tick_engine_bench"
