#!/usr/bin/env bash
# Installs what is missing, builds the program alone (with the artwork it carries; the tests,
# benchmarks and tools wait for scripts/test.sh), and starts Tovrani from the folder that
# holds it (the sample list lies beside the program there).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh tovrani
cd build/app
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Tovrani is built (build/app/tovrani), but it needs a desktop session to show its windows:"
  echo "run this command again from a terminal inside your desktop."
  exit 1
fi
exec ./tovrani
