#!/usr/bin/env bash
# Configures and builds Tovrani in build/ (Release, with warnings on).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
