#!/bin/sh
# Builds make-sounds and makes assets/roll.wav and assets/hit.wav again, into assets/ unless
# a folder is given. Two runs write the same bytes.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-"$root/build"}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target make-sounds >/dev/null
"$build/tools/make-sounds" "$@"
