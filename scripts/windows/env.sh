# Sourced by the Windows scripts: where the Windows Qt, GoogleTest and Wine live, and the
# functions that make them once. Every location can be set from outside:
#   TOVRANI_QT_WINDOWS_DIR   the folder holding the prebuilt qt6-mingw-6.4.2-multimedia.tar.xz,
#                            Qt with Network and Multimedia for the stage's sound (default: shared/windows in the folder that holds the checkout,
#                            that is ../shared/windows seen from it)
#   TOVRANI_WINDOWS_CACHE    where the unpacked or self-built Qt, GoogleTest and the Wine
#                            prefix are kept between runs (default: ~/.cache/tovrani-windows)
#   TOVRANI_WINEPREFIX       the Wine prefix alone (default: wineprefix in that cache), for a
#                            second checkout whose Wine must not share a wineserver with the first
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
qt_version=6.4.2
qt_tarball_name="qt6-mingw-${qt_version}-multimedia.tar.xz"
qt_dir="${TOVRANI_QT_WINDOWS_DIR:-$(dirname "$repo")/shared/windows}"
qt_tarball="$qt_dir/$qt_tarball_name"
cache="${TOVRANI_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tovrani-windows}"
qt_cache="$cache/qt-$qt_version-multimedia"
qt_prefix="$qt_cache/qt-mingw"
gtest_prefix="$cache/googletest"
sheet_libs_prefix="$cache/sheet-libs"
web_libs_prefix="$cache/web-libs"
toolchain="$repo/cmake/mingw64-posix.cmake"
mingw_runtime=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
mingw_pthreads=/usr/x86_64-w64-mingw32/lib
wine=/usr/lib/wine/wine64

# The prebuilt Qt when it is there (unpacked once into the cache), else Qt built once from
# Debian's own source (scripts/windows/build-qt.sh, about 75 minutes on two cores).
ensure_qt() {
  if [ -f "$qt_prefix/lib/cmake/Qt6Multimedia/Qt6MultimediaConfig.cmake" ]; then return; fi
  mkdir -p "$qt_cache"
  if [ -f "$qt_tarball" ]; then
    echo "windows: unpacking $qt_tarball into $cache"
    tar -xJf "$qt_tarball" -C "$qt_cache"
  else
    echo "windows: no prebuilt Qt for Windows ($qt_tarball); building it from Debian's source"
    bash "$repo/scripts/windows/build-qt.sh" "$cache" "$qt_prefix"
  fi
}

# GoogleTest for the test programs, from Debian's source in /usr/src/googletest.
ensure_gtest() {
  if [ -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then return; fi
  echo "windows: building GoogleTest for Windows into $gtest_prefix"
  nice -n 10 cmake -S /usr/src/googletest -B "$cache/build-googletest" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=OFF -DBUILD_SHARED_LIBS=OFF >/dev/null
  nice -n 10 cmake --build "$cache/build-googletest" -j "$(nproc)" >/dev/null
  cmake --install "$cache/build-googletest" >/dev/null
}

# minizip and expat for the .xlsx reader, built once from Debian's sources. Returns 3 when
# neither Debian's source nor an upstream tarball of one of them can be fetched.
ensure_sheet_libs() {
  if [ -f "$sheet_libs_prefix/lib/libexpat.a" ]; then return; fi
  echo "windows: building minizip and expat for Windows into $sheet_libs_prefix"
  bash "$repo/scripts/windows/build-sheet-libs.sh" "$cache" "$sheet_libs_prefix"
}

# libmicrohttpd, the QR Code generator and libxlsxwriter for the check-in page and the export,
# built once (the last over the sheet libraries' minizip). Returns 3 when the source of one of
# them cannot be fetched; the others are kept for the next run.
ensure_web_libs() {
  if [ -f "$web_libs_prefix/lib/libmicrohttpd.a" ] && [ -f "$web_libs_prefix/lib/libqrcodegencpp.a" ] &&
      [ -f "$web_libs_prefix/lib/libxlsxwriter.a" ]; then
    return
  fi
  echo "windows: building libmicrohttpd, qrcodegencpp and libxlsxwriter for Windows into $web_libs_prefix"
  bash "$repo/scripts/windows/build-web-libs.sh" "$cache" "$web_libs_prefix" "$sheet_libs_prefix"
}

# A private, quiet 64-bit Wine prefix (no Mono or Gecko prompts), with the Qt DLLs and the
# MinGW runtime on Wine's PATH, so test programs run where they were built.
use_wine() {
  export WINEPREFIX="${TOVRANI_WINEPREFIX:-$cache/wineprefix}" WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  local qt_bin="Z:${qt_prefix//\//\\}\\bin"
  export WINEPATH="$qt_bin;Z:${mingw_runtime//\//\\};Z:${mingw_pthreads//\//\\}"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "windows: making the Wine prefix $WINEPREFIX"
    "$wine" wineboot -i >/dev/null 2>&1 || true
    "${wine%64}server" -w 2>/dev/null || true
  fi
}
