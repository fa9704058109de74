#!/bin/sh
# Builds make-artwork and makes the artwork again, into assets/ unless a folder is given.
# Any arguments go to the program, e.g.:  tools/make-artwork.sh --preview /tmp/preview
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-"$root/build"}
cmake -S "$root" -B "$build" >/dev/null
make -C "$build" -j2 make-artwork >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/tools/make-artwork" "$@"
