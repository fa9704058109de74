#!/usr/bin/env bash
# Builds Qt 6.4.2 for 64-bit Windows from Debian's own sources, once, for machines without
# the prebuilt copy: Core, Gui, Widgets, Network (no TLS) and Concurrent as shared release
# DLLs, the windows, offscreen and minimal platforms, the JPEG, GIF and ICO readers and the
# Vista style, with Qt's bundled zlib, libpng, libjpeg, FreeType, HarfBuzz and PCRE; no
# OpenGL, D-Bus, SQL or ICU (GBK comes from Windows itself, see platform/TextCodec.cpp).
# Then Qt Shader Tools and Qt Multimedia on its Windows Media Foundation backend, for the
# stage's sound. moc, rcc, uic and qsb come from Debian's packages of the same version
# (QT_HOST_PATH=/usr).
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
  dpkg-dev ninja-build qt6-base-dev qt6-base-dev-tools qt6-shadertools-dev qt6-shader-baker

cd "$work/qt-source"
# Debian's source, with Debian's own patches applied as it is unpacked.
# Folders of an earlier run, named by apt, are taken as they are.
[ -d qt6-base-6.4.2+dfsg ] || [ -d qt6-base ] || fetch_deb_source build-qt qt6-base qt6-base
[ -n "$(ls -d qt6-shadertools*/ 2>/dev/null)" ] || fetch_deb_source build-qt qt6-shadertools qt6-shadertools
[ -n "$(ls -d qt6-multimedia*/ 2>/dev/null)" ] || fetch_deb_source build-qt qt6-multimedia qt6-multimedia
src="$work/qt-source/qt6-base"
[ -d "$src" ] || src="$work/qt-source/qt6-base-6.4.2+dfsg"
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
  -no-opengl -no-dbus -no-icu -no-zstd -no-openssl \
  -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
  -no-feature-sql -no-feature-xml \
  -no-feature-printsupport -no-feature-testlib -no-feature-androiddeployqt -no-feature-vulkan \
  -no-feature-tabletevent -no-feature-direct2d \
  -qt-host-path /usr \
  -- -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/mingw64-posix.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
# Two shared cores: nice, and no more jobs than cores.
nice -n 10 cmake --build "$build" --parallel "$(nproc)"
nice -n 10 cmake --install "$build"

# Qt Shader Tools (Qt Multimedia's build needs it), then Qt Multimedia, with the cross Qt's
# own toolchain file.
qt_toolchain="$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
shadertools=$(ls -d "$work"/qt-source/qt6-shadertools*/ | head -1)
multimedia=$(ls -d "$work"/qt-source/qt6-multimedia*/ | head -1)
cmake -G Ninja -S "$shadertools" -B "$work/qt-shadertools-build" \
  -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
nice -n 10 cmake --build "$work/qt-shadertools-build" --parallel "$(nproc)"
nice -n 10 cmake --install "$work/qt-shadertools-build"

# The sources include a few Windows headers with capitals that mingw-w64 spells in lower
# case; on a case-sensitive file system a folder of links bridges them. FindWMF looks for
# the libraries with capitals too: they are named directly.
shim="$work/qt-case-shim"
mkdir -p "$shim"
for h in Dbt.h Functiondiscoverykeys_devpkey.h InitGuid.h Mferror.h Mfidl.h Mfreadwrite.h \
    Wmcodecdsp.h; do
  ln -sf "/usr/x86_64-w64-mingw32/include/$(echo "$h" | tr 'A-Z' 'a-z')" "$shim/$h"
done
ln -sf "$prefix/include/QtCore/qurl.h" "$shim/QUrl.h"
lib=/usr/x86_64-w64-mingw32/lib
cmake -G Ninja -S "$multimedia" -B "$work/qt-multimedia-build" \
  -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_gstreamer=OFF -DFEATURE_ffmpeg=OFF -DFEATURE_pulseaudio=OFF -DFEATURE_alsa=OFF \
  -DWMF_MF_LIBRARY="$lib/libmf.a" -DWMF_MFUUID_LIBRARY="$lib/libmfuuid.a" \
  -DWMF_MFPLAT_LIBRARY="$lib/libmfplat.a" -DWMF_MFCORE_LIBRARY="$lib/libmfcore.a" \
  -DWMF_PROPSYS_LIBRARY="$lib/libpropsys.a" -DCMAKE_CXX_FLAGS="-I$shim"
nice -n 10 cmake --build "$work/qt-multimedia-build" --parallel "$(nproc)"
nice -n 10 cmake --install "$work/qt-multimedia-build"
