#!/usr/bin/env bash
# Configures and builds Tovrani in build/ (Release, with warnings on).
#   scripts/build.sh             everything: the program, the tests, benchmarks and tools
#   scripts/build.sh TARGET...   only those targets and what they need (run.sh: tovrani)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build build -j "$(nproc)" "${targets[@]}"
