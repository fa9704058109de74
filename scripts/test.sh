#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (the widget tests offscreen):
#   1. the Release build's tests;
#   2. as root, the test programs again as an unprivileged user, so that the tests about
#      read-only files and folders, which root would write anyway, run too (skipped, with a
#      word, when a folder above the checkout is closed to that user);
#   3. the tests built with AddressSanitizer (leak checking on) and
#      UndefinedBehaviorSanitizer;
#   4. a guest's check-in with the real program under Xvfb and headless Chromium;
#   5. the Windows build's tests under Wine, when the prebuilt Qt for Windows is at hand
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
  # The tests read their data by the absolute path the build compiled into them, so nobody
  # must be able to enter every folder on that path, not only the checkout itself.
  source_dir=$(sed -n 's/^Tovrani_SOURCE_DIR:STATIC=//p' build/CMakeCache.txt)
  tests="$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' build/CMakeCache.txt)/tests"
  data="$source_dir/tests/data"
  if "${as_nobody[@]}" test -x "$tests/core_tests" -a -r "$data" -a -x "$data"; then
    echo "test: the test programs again as user nobody"
    for t in "${test_programs[@]}"; do
      scale=1
      [ "$t" = ui_scaled_tests ] && scale=2  # as its ctest entries run it
      "${as_nobody[@]}" QT_SCALE_FACTOR=$scale "$tests/$t" --gtest_brief=1
    done
  else
    echo "test: skipped the run as user nobody: it cannot reach the test programs and their"
    echo "test: data in $source_dir (a folder on the way is closed to other users)"
  fi
fi

echo "test: the tests with AddressSanitizer and UndefinedBehaviorSanitizer"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
# checkin_serve is the server the host's check-in test (ctest checkin_from_host) talks to.
cmake --build build-sanitize -j "$(nproc)" --target "${test_programs[@]}" checkin_serve
# Leak checking stays on; the suppressions may name only memory that a library outside the
# project keeps until the process ends. intercept_tls_get_addr=0: GCC 12's runtime can note a
# bogus range of dynamic thread-local storage (seen after many stage tests in one process),
# and its leak check then crashes at exit instead of reporting; without the interception it
# runs to the end and still reports a leak.
suppressions="$(pwd)/scripts/lsan-suppressions.txt"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 \
  LSAN_OPTIONS="suppressions=\"$suppressions\":print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)")

echo "test: a guest's check-in in a real browser"
bash scripts/install-deps.sh --browser
# Debian's own Python, which has Debian's Selenium.
status=0
/usr/bin/python3 tools/checkin-browser.py --program build/app/tovrani || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"

echo "test: the Windows build's tests under Wine"
bash scripts/test-windows.sh
