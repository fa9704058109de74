#!/usr/bin/env bash
# Installs the Debian packages Tovrani needs to build, test and run, when missing.
#   scripts/install-deps.sh            what the program and its tests need
#   scripts/install-deps.sh --tools    also what tools/ uses for screenshots (a display
#                                      without a screen, key presses, the screen grab)
#   scripts/install-deps.sh --fuzz     also clang's fuzzing runtime
#   scripts/install-deps.sh --windows  also the Windows cross-compilers and Wine
#   scripts/install-deps.sh --deb      also what checks the Debian package
#   scripts/install-deps.sh --browser  also Chromium and Selenium for the check-in in a real browser
set -euo pipefail

packages=(
  g++ make cmake pkg-config          # the build
  libgtest-dev                       # the tests (the benchmarks are plain programs)
  qt6-base-dev qt6-qpa-plugins       # the windows (Qt 6 Widgets, offscreen and X11 platforms)
  qt6-translations-l10n              # Qt's own dialogs and buttons in Chinese
  qt6-multimedia-dev                 # the stage's sound (QSoundEffect, QMediaPlayer)
  gstreamer1.0-plugins-base          # Qt Multimedia's GStreamer backend: OGG, Vorbis, playback
  gstreamer1.0-plugins-good          #   WAV, MP3 (mpg123) and the PulseAudio output
  libminizip-dev libexpat1-dev       # the zip and the XML of .xlsx workbooks
  libxlsxwriter-dev                  # the results workbook that HR takes home
  poppler-utils                      # the tests read the sign-off sheet's PDF with pdftotext
  libmicrohttpd-dev                  # the check-in page's HTTP server
  fonts-lxgw-wenkai                  # brush-style face for the rolling names
  fonts-wqy-zenhei                   # bold Hei face for the remark, the key hint and the settings
  python3                            # the tests run the hall's checker, tools/verify-draw.py
)
# The check-in page's address as a QR code; the tests read it back with zbarimg.
packages+=(libqrcodegencpp-dev zbar-tools)
for arg in "$@"; do
  case "$arg" in
    --tools) packages+=(xvfb xdotool imagemagick) ;;
    # A guest's check-in in a real browser (tools/checkin-browser.py).
    --browser) packages+=(xvfb xdotool imagemagick chromium chromium-driver python3-selenium) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --windows) packages+=(mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 zip ninja-build libz-mingw-w64-dev) ;;
    --deb) packages+=(dpkg-dev lintian) ;;
    *) echo "install-deps: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package Tovrani needs is installed."
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo." >&2; exit 1; }
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
# Through env: sudo drops DEBIAN_FRONTEND from the environment, and a package's questions
# would then wait for an answer.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
