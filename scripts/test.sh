#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (the widget tests offscreen):
#   1. the Release build's tests;
#   2. as root, the test programs again as an unprivileged user, so that the tests about
#      read-only files and folders, which root would write anyway, run too;
#   3. the tests built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   4. the Windows build's tests under Wine, when the prebuilt Qt for Windows is at hand
#      (scripts/test-windows.sh says so when it is not).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
(cd build && ctest --output-on-failure -j "$(nproc)")

test_programs=(core_tests platform_tests ui_tests ui_scaled_tests program_tests)

if [ "$(id -u)" -eq 0 ]; then
  as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp
             QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp)
  if "${as_nobody[@]}" test -x build/tests/core_tests -a -r tests/data; then
    echo "test: the test programs again as user nobody"
    for t in "${test_programs[@]}"; do
      scale=1
      [ "$t" = ui_scaled_tests ] && scale=2  # as its ctest entries run it
      "${as_nobody[@]}" QT_SCALE_FACTOR=$scale "build/tests/$t" --gtest_brief=1
    done
  else
    echo "test: skipped the run as user nobody: it cannot reach $(pwd)"
  fi
fi

echo "test: the tests with AddressSanitizer and UndefinedBehaviorSanitizer"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build build-sanitize -j "$(nproc)" --target "${test_programs[@]}"
# Qt and fontconfig keep caches until the process ends; those are not our leaks.
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$(nproc)")

echo "test: the Windows build's tests under Wine"
bash scripts/test-windows.sh
