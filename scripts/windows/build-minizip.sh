#!/usr/bin/env bash
# Builds minizip, which reads the zip of an .xlsx workbook, for 64-bit Windows from Debian's
# own source, once: a static libminizip.a (ioapi, unzip and zip; the tests write workbooks
# with it) and its headers under include/minizip, as Debian's libminizip-dev lays them out.
# It links the static zlib of Debian's libz-mingw-w64-dev, so the zip gains no DLL.
#   scripts/windows/build-minizip.sh WORK_FOLDER INSTALL_PREFIX
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work=$1 prefix=$2
mkdir -p "$work/minizip-source"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# The source package needs a deb-src entry, made as scripts/windows/build-qt.sh makes it.
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  "${sudo[@]}" cp "$here/debian-src.sources" /etc/apt/sources.list.d/tovrani-debian-src.sources
fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends \
  dpkg-dev libz-mingw-w64-dev

cd "$work/minizip-source"
# Debian's source, with Debian's own patches applied as it is unpacked.
[ -d minizip-1.1 ] || apt-get source minizip
src="$work/minizip-source/minizip-1.1"

build="$work/minizip-build"
rm -rf "$build"
mkdir -p "$build" "$prefix/lib" "$prefix/include/minizip"
for part in ioapi unzip zip; do
  /usr/bin/x86_64-w64-mingw32-gcc-posix -O2 -I/usr/x86_64-w64-mingw32/include \
    -c "$src/$part.c" -o "$build/$part.o"
done
rm -f "$prefix/lib/libminizip.a"
/usr/bin/x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libminizip.a" "$build"/*.o
cp "$src"/{ioapi.h,unzip.h,zip.h,crypt.h} "$prefix/include/minizip/"
