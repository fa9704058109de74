#!/usr/bin/env bash
# Runs the tests of the Windows build under Wine: the core tests, and the platform, window
# and start-up tests on Qt's offscreen platform, then a phone's check-in from the host into
# the check-in server under Wine through 127.0.0.1. Each test program starts once (a start of
# Wine costs seconds). Skipped, with a word, when no Qt for Windows or no Wine is at hand.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows/env.sh
if [ ! -f "$qt_tarball" ] && [ ! -f "$qt_prefix/lib/cmake/Qt6/Qt6Config.cmake" ]; then
  echo "test-windows: skipped: no prebuilt Qt for Windows ($qt_tarball);"
  echo "test-windows: scripts/build-windows.sh builds one from Debian's source (about an hour)."
  exit 0
fi
status=0
bash scripts/build-windows.sh --tests || status=$?
if [ "$status" -eq 3 ]; then
  echo "test-windows: skipped: a library's source for the Windows build could not be fetched"
  echo "test-windows: from the package mirror (see the lines above); the Linux tests have run."
  exit 0
fi
[ "$status" -eq 0 ] || exit "$status"
if [ ! -x "$wine" ]; then
  echo "test-windows: skipped: no Wine ($wine); scripts/install-deps.sh --windows installs it."
  exit 0
fi
use_wine

# The plugins and Qt's translation the tests load, where the program finds them: beside the
# test programs.
tests=build-windows/tests
mkdir -p "$tests"/{platforms,imageformats,multimedia,translations}
cp "$qt_prefix/plugins/platforms/qoffscreen.dll" "$tests/platforms/"
cp "$qt_prefix/plugins/imageformats/qjpeg.dll" "$tests/imageformats/"
cp "$qt_prefix/plugins/multimedia/windowsmediaplugin.dll" "$tests/multimedia/"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$tests/translations/"

failed=()
for t in core_tests platform_tests ui_tests program_tests; do
  echo "test-windows: $t"
  # A hung test ends in a failure instead of holding the run.
  if ! (cd "$tests" && timeout 900 "$wine" "$t.exe" --gtest_brief=1); then failed+=("$t"); fi
done
# The zip's check-in server answers a phone: the host checks a guest in over HTTP, to
# 127.0.0.1 only, while the server runs under Wine.
if ! command -v python3 >/dev/null; then
  echo "test-windows: checkin_from_host skipped: no python3"
elif [ ! -f "$tests/checkin_serve.exe" ]; then
  echo "test-windows: checkin_from_host skipped: $tests/checkin_serve.exe was not built"
else
  echo "test-windows: checkin_from_host"
  if ! timeout 600 python3 tests/tools/checkin_from_host.py --wine "$wine" \
      --serve "$tests/checkin_serve.exe" --list tests/data/lists/example-gbk-crlf.txt; then
    failed+=(checkin_from_host)
  fi
fi
"${wine%64}server" -k 2>/dev/null || true
if [ ${#failed[@]} -gt 0 ]; then
  echo "test-windows: failed: ${failed[*]}" >&2
  exit 1
fi
echo "test-windows: every test program passed under Wine"
