#!/usr/bin/env bash
# Builds the two GPU benchmarks optimised and without sanitizers, then runs
# them: the compositor pass on lavapipe and the constants build natively.
# Prints one figure a line as "name value unit". Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALCYRA_SANITIZE=OFF >/dev/null
cmake --build build/bench --target shader_compositor_bench gpu_constants_bench >/dev/null
mkdir -p build/bench/mesa-cache
VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json MESA_SHADER_CACHE_DIR="$PWD/build/bench/mesa-cache" \
  build/bench/tests/shader/shader_compositor_bench "${1:-20}" ||
  echo "run-bench.sh: the compositor costs clearly more than the literal shader on a frame" >&2
build/bench/tests/native/gpu/gpu_constants_bench --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null |
  awk -F, 'NR > 1 { gsub(/"/, "", $1); gsub(/[^A-Za-z0-9_]/, "_", $1); print $1 "_cpu " $4 " " $5 }'
