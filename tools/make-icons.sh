#!/bin/sh
# Builds make-icons and makes assets/icon.ico and assets/icons/ again from assets/icon.png.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-"$root/build"}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target make-icons >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/tools/make-icons" "$@"
