#!/usr/bin/env bash
# Builds Qt 6.4.2 for 64-bit Windows from Debian's own qt6-base source, once, for machines
# without the prebuilt copy: Core, Gui and Widgets as shared release DLLs, the windows,
# offscreen and minimal platforms, the JPEG, GIF and ICO readers and the Vista style, with
# Qt's bundled zlib, libpng, libjpeg, FreeType, HarfBuzz and PCRE; no OpenGL, D-Bus, SQL,
# network or ICU (GBK comes from Windows itself, see platform/TextCodec.cpp). moc, rcc and
# uic come from Debian's qt6-base-dev-tools of the same version (QT_HOST_PATH=/usr).
#   scripts/windows/build-qt.sh WORK_FOLDER INSTALL_PREFIX
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work=$1 prefix=$2
mkdir -p "$work/qt-source"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
source "$here/deb-src.sh"
ensure_deb_src build-qt
# Through env: sudo drops DEBIAN_FRONTEND from the environment.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  dpkg-dev ninja-build qt6-base-dev qt6-base-dev-tools

cd "$work/qt-source"
# Debian's source, with Debian's own patches applied as it is unpacked.
[ -d qt6-base-6.4.2+dfsg ] || apt-get source qt6-base
src="$work/qt-source/qt6-base-6.4.2+dfsg"
# One guard: without Direct2D the windows platform must not reach for the DirectWrite font
# database, which Qt Gui builds only together with Direct2D.
if ! grep -q 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' \
    "$src/src/plugins/platforms/windows/qwindowsintegration.cpp"; then
  patch -d "$src" -p1 < "$here/qt-windows-no-direct2d.patch"
fi

build="$work/qt-build"
mkdir -p "$build"
cd "$build"
"$src/configure" -prefix "$prefix" -release -shared \
  -nomake examples -nomake tests \
  -no-opengl -no-dbus -no-icu -no-zstd \
  -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
  -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent \
  -no-feature-printsupport -no-feature-testlib -no-feature-androiddeployqt -no-feature-vulkan \
  -no-feature-tabletevent -no-feature-direct2d \
  -qt-host-path /usr \
  -- -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/mingw64-posix.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
# Two shared cores: nice, and no more jobs than cores.
nice -n 10 cmake --build "$build" --parallel "$(nproc)"
nice -n 10 cmake --install "$build"
