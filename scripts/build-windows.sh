#!/usr/bin/env bash
# Cross-compiles Tovrani for 64-bit Windows on Debian 12 with mingw-w64 against Qt 6.4.2 for
# Windows (see scripts/windows/env.sh for where that Qt comes from), and writes
# build-windows/Tovrani-<version>-windows-x64.zip: the program, the Qt DLLs and plugins it
# loads (Multimedia with its Windows Media Foundation plugin, for the organiser's music), the
# MinGW runtime, the sample list, the brush face with its licence and Qt's
# Chinese translation.
#   scripts/build-windows.sh            the program and its zip
#   scripts/build-windows.sh --tests    also the test programs, for scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows/env.sh
targets=(tovrani)
for arg in "$@"; do
  case "$arg" in
    --tests) targets+=(core_tests platform_tests ui_tests program_tests checkin_serve) ;;
    *) echo "build-windows: unknown option $arg" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh --windows
ensure_qt
ensure_gtest
# Status 3 tells scripts/test-windows.sh that a library's source could not be fetched.
ensure_sheet_libs || exit $?
ensure_web_libs || exit $?

build=build-windows
# A build folder configured against another Qt (the copy without Multimedia) starts afresh:
# CMake would keep finding that Qt's packages through its cache.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^Qt6_DIR:PATH=$qt_prefix/" "$build/CMakeCache.txt"; then
  rm -f "$build/CMakeCache.txt"
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_PREFIX_PATH="$qt_prefix;$gtest_prefix;$sheet_libs_prefix;$web_libs_prefix" \
  -DCMAKE_FIND_ROOT_PATH="$qt_prefix;$gtest_prefix;$sheet_libs_prefix;$web_libs_prefix" \
  -DQT_HOST_PATH=/usr >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="Tovrani-$version-windows-x64"
folder="$build/$name"
rm -rf "$folder" "$build/$name.zip"
mkdir -p "$folder"/{platforms,imageformats,styles,multimedia,fonts,translations}
cp "$build/app/tovrani.exe" "$folder/"
cp assets/抽奖名单示例.txt "$folder/"
cp "$qt_prefix"/bin/Qt6{Core,Gui,Widgets,Multimedia,Network}.dll "$folder/"
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp LICENSE "$folder/LICENSE.txt"
# The hall's checker of a sealed evening travels with the program (it needs only Python).
cp tools/verify-draw.py "$folder/"
# BMP is built into Qt Gui; JPEG comes from its plugin.
cp "$qt_prefix/plugins/imageformats/qjpeg.dll" "$folder/imageformats/"
cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
# The organiser's music plays through Windows Media Foundation (the roll and the hit through
# waveOut, platform/WaveOutSound.h).
cp "$qt_prefix/plugins/multimedia/windowsmediaplugin.dll" "$folder/multimedia/"
cp "$mingw_runtime"/{libstdc++-6.dll,libgcc_s_seh-1.dll} "$mingw_pthreads/libwinpthread-1.dll" "$folder/"
# 华文行楷 comes only with Office: the Linux build's brush face stands in, under its licence
# (the SIL Open Font License, in Debian's copyright file of the font).
cp /usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf "$folder/fonts/"
cp /usr/share/doc/fonts-lxgw-wenkai/copyright "$folder/fonts/LXGWWenKai-LICENSE.txt"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$folder/translations/"
find "$folder" -name '*.dll' -o -name '*.exe' | xargs x86_64-w64-mingw32-strip --strip-unneeded

# Every DLL that something in the folder imports is either in the folder or part of Windows.
missing=0
while IFS= read -r binary; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name/ {print $3}'); do
    case "$dll" in
      Qt6* | lib*) [ -e "$folder/$dll" ] || { echo "build-windows: $binary needs $dll" >&2; missing=1; } ;;
    esac
  done
done < <(find "$folder" -name '*.dll' -o -name '*.exe')
[ "$missing" -eq 0 ] || exit 1

(cd "$build" && zip -qr9 "$name.zip" "$name")
echo "build-windows: wrote $build/$name.zip ($(du -h "$build/$name.zip" | cut -f1))"
