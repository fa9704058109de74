#!/usr/bin/env bash
# Builds the two libraries that read .xlsx workbooks for 64-bit Windows from Debian's own
# sources, once, as static libraries (so the zip gains no DLL), laid out as Debian's -dev
# packages lay them out:
#   minizip (the zip): libminizip.a of ioapi, unzip and zip (the tests write workbooks
#     with it), headers under include/minizip; over the static zlib of libz-mingw-w64-dev;
#   expat (the XML): libexpat.a and include/expat.h, without parameter entities and external
#     DTDs (EXPAT_DTD), which no workbook has and the reader refuses; Debian's patches also
#     expect XML_DTD to be 1 where CMake defines it empty.
#   scripts/windows/build-sheet-libs.sh WORK_FOLDER INSTALL_PREFIX
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work=$1 prefix=$2
mkdir -p "$work/sheet-libs-source"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
source "$here/deb-src.sh"
ensure_deb_src build-sheet-libs
# Through env: sudo drops DEBIAN_FRONTEND from the environment.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  dpkg-dev libz-mingw-w64-dev

cd "$work/sheet-libs-source"
# Debian's sources, with Debian's own patches applied as they are unpacked.
# An older folder of an earlier run, named by apt, is taken as it is. Exit status 3: no
# source could be fetched at all, which the callers report as such.
[ -d minizip-1.1 ] || [ -d minizip ] || fetch_deb_source build-sheet-libs minizip minizip || exit 3
[ -d expat-2.5.0 ] || [ -d expat ] || fetch_deb_source build-sheet-libs expat expat || exit 3
minizip=minizip expat=expat
[ -d minizip ] || minizip=minizip-1.1
[ -d expat ] || expat=expat-2.5.0
mkdir -p "$prefix/lib" "$prefix/include/minizip"

build="$work/sheet-libs-build"
rm -rf "$build"
mkdir -p "$build/minizip"
for part in ioapi unzip zip; do
  /usr/bin/x86_64-w64-mingw32-gcc-posix -O2 -w -I/usr/x86_64-w64-mingw32/include \
    -c "$minizip/$part.c" -o "$build/minizip/$part.o"
done
rm -f "$prefix/lib/libminizip.a"
/usr/bin/x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libminizip.a" "$build"/minizip/*.o
cp "$minizip"/{ioapi.h,unzip.h,zip.h,crypt.h} "$prefix/include/minizip/"

nice -n 10 cmake -S "$expat/expat" -B "$build/expat" \
  -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/mingw64-posix.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
  -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
  -DEXPAT_BUILD_PKGCONFIG=OFF -DEXPAT_DTD=OFF -DEXPAT_RELEASE_POSTFIX= >/dev/null
nice -n 10 cmake --build "$build/expat" -j "$(nproc)" >/dev/null
cmake --install "$build/expat" >/dev/null
