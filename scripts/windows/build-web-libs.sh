#!/usr/bin/env bash
# Builds the libraries of the check-in page and the export for 64-bit Windows, once, as static
# libraries (so the zip gains no DLL), laid out as Debian's -dev packages lay them out:
#   libmicrohttpd (the check-in page's HTTP server): libmicrohttpd.a and microhttpd.h, from
#     Debian's source, without HTTPS (no GnuTLS), documents, examples or tests; a program
#     links ws2_32 with it. Also without its PostProcessor, which the check-in page does not
#     use: upstream's has a denial-of-service bug that only Debian's patch mends, and the
#     upstream tarball stands in when Debian's source cannot be fetched;
#   Nayuki's QR Code generator (the check-in page's address as a QR code): the C++ library
#     alone, libqrcodegencpp.a and include/qrcodegen/qrcodegen.hpp as Debian installs them;
#     it builds from the upstream tarball as it is, which stands in when Debian's patches
#     cannot be fetched;
#   libxlsxwriter (the export's workbooks): libxlsxwriter.a, xlsxwriter.h and
#     include/xlsxwriter, over the minizip and zlib of the sheet libraries, as Debian builds
#     it (its own copy of minizip would clash with ours in one program).
# Each library is built on its own: one whose source cannot be fetched is left out with a
# word, the others are built, and the script ends with status 3 (see scripts/build-windows.sh).
#   scripts/windows/build-web-libs.sh WORK_FOLDER INSTALL_PREFIX SHEET_LIBS_PREFIX
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work=$1 prefix=$2 sheet_libs=$3
mkdir -p "$work/web-libs-source" "$prefix/lib" "$prefix/include"
host=x86_64-w64-mingw32
cc=/usr/bin/$host-gcc-posix cxx=/usr/bin/$host-g++-posix ar=/usr/bin/$host-gcc-ar-posix

source "$here/deb-src.sh"
needed=(dpkg-dev libz-mingw-w64-dev)
missing=()
for p in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ -z "$(apt-cache showsrc libmicrohttpd 2>/dev/null)" ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  ensure_deb_src build-web-libs
  # Through env: sudo drops DEBIAN_FRONTEND from the environment.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${needed[@]}"
fi

source_dir="$work/web-libs-source"
build="$work/web-libs-build"
unavailable=()

build_microhttpd() {
  fetch_deb_source build-web-libs libmicrohttpd "$source_dir/libmicrohttpd" upstream-ok || return 1
  local dir="$build/libmicrohttpd"
  rm -rf "$dir"
  mkdir -p "$dir"
  # The library and its header alone: the tests, the examples and the manual are never built.
  (cd "$dir" && nice -n 10 "$source_dir/libmicrohttpd/configure" --host=$host \
    CC="$cc" AR="$ar" --prefix="$prefix" --enable-static --disable-shared \
    --disable-https --without-gnutls --disable-postprocessor --disable-doc --disable-examples \
    --disable-curl --disable-nls --disable-dependency-tracking >configure.log 2>&1) || {
    tail -n 20 "$dir/configure.log" >&2
    return 2
  }
  nice -n 10 make -C "$dir/src/microhttpd" -j "$(nproc)" >"$dir/make.log" 2>&1 || {
    tail -n 20 "$dir/make.log" >&2
    return 2
  }
  make -C "$dir/src/microhttpd" install >/dev/null || return 2
  make -C "$dir/src/include" install >/dev/null || return 2
  rm -f "$prefix/lib/libmicrohttpd.la"
}

build_qrcodegencpp() {
  fetch_deb_source build-web-libs qr-code-generator "$source_dir/qr-code-generator" upstream-ok ||
    return 1
  local dir="$build/qrcodegen"
  rm -rf "$dir"
  mkdir -p "$dir" "$prefix/include/qrcodegen"
  nice -n 10 "$cxx" -std=c++11 -O2 -c "$source_dir/qr-code-generator/cpp/qrcodegen.cpp" \
    -o "$dir/qrcodegen.o" || return 2
  rm -f "$prefix/lib/libqrcodegencpp.a"
  "$ar" rcs "$prefix/lib/libqrcodegencpp.a" "$dir/qrcodegen.o" || return 2
  cp "$source_dir/qr-code-generator/cpp/qrcodegen.hpp" "$prefix/include/qrcodegen/" || return 2
}

build_xlsxwriter() {
  fetch_deb_source build-web-libs libxlsxwriter "$source_dir/libxlsxwriter" upstream-ok ||
    return 1
  local src="$source_dir/libxlsxwriter" dir="$build/libxlsxwriter"
  rm -rf "$dir"
  mkdir -p "$dir/include"
  # Upstream leaves MinGW on the narrow fopen() and zipOpen(), which take a UTF-8 name in the
  # ANSI code page, so a workbook in a folder with a Chinese name could not be written; the
  # wide-character path that it keeps for Microsoft's compiler (iowin32, _wfopen) is taken
  # instead, from copies of the two files. iowin32 comes from its own minizip, beside the
  # sheet libraries' minizip, which has no iowin32.
  local part
  for part in packager utility; do
    sed '/^#ifdef __MINGW32__$/,/^#endif$/d' "$src/src/$part.c" >"$dir/$part.c" || return 2
  done
  mkdir -p "$dir/include/minizip"
  cp "$src/third_party/minizip/iowin32.h" "$dir/include/minizip/" || return 2
  local sources=()
  for part in "$src"/src/*.c; do
    case "$(basename "$part")" in
      packager.c | utility.c) sources+=("$dir/$(basename "$part")") ;;
      *) sources+=("$part") ;;
    esac
  done
  sources+=("$src/third_party/minizip/iowin32.c" "$src/third_party/tmpfileplus/tmpfileplus.c"
    "$src/third_party/md5/md5.c")
  local objects=() object
  for part in "${sources[@]}"; do
    object="$dir/$(basename "${part%.c}").o"
    nice -n 10 "$cc" -O2 -w -DUSE_SYSTEM_MINIZIP -DNOCRYPT -DNOUNCRYPT \
      -I"$src/include" -I"$sheet_libs/include" -I"$dir/include" -I/usr/$host/include \
      -c "$part" -o "$object" || return 2
    objects+=("$object")
  done
  rm -f "$prefix/lib/libxlsxwriter.a"
  "$ar" rcs "$prefix/lib/libxlsxwriter.a" "${objects[@]}" || return 2
  rm -rf "$prefix/include/xlsxwriter"
  cp -r "$src/include/xlsxwriter.h" "$src/include/xlsxwriter" "$prefix/include/" || return 2
}

for lib in microhttpd qrcodegencpp xlsxwriter; do
  # A library of an earlier run is kept: a run that missed one fetches only that one again.
  [ -f "$prefix/lib/lib$lib.a" ] && continue
  status=0
  "build_$lib" || status=$?
  case "$status" in
    0) ;;
    1)
      echo "build-web-libs: no source of $lib could be fetched; the Windows build is skipped" >&2
      unavailable+=("$lib")
      ;;
    *)
      echo "build-web-libs: $lib did not build (see above)" >&2
      exit 1
      ;;
  esac
done
[ ${#unavailable[@]} -eq 0 ] || exit 3
echo "build-web-libs: libmicrohttpd, qrcodegencpp and libxlsxwriter are in $prefix"
