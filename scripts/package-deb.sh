#!/usr/bin/env bash
# Makes the Debian package build-deb/tovrani_<version>_amd64.deb with cpack from a Release
# build of the program alone, and checks it with lintian: an error fails, warnings are shown.
#   sudo apt install ./build-deb/tovrani_*_amd64.deb      installs it; `tovrani` starts it
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --deb
# Only the program is built: installing must not wait for the tests and benchmarks.
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build build-deb -j "$(nproc)" --target tovrani
rm -f build-deb/tovrani_*.deb
(cd build-deb && cpack -G DEB >/dev/null)
deb=$(ls build-deb/tovrani_*_amd64.deb)
echo "package-deb: wrote $deb"
lintian --fail-on error --no-tag-display-limit "$deb"
echo "package-deb: lintian reports no errors"
