#!/bin/bash
# Remakes translation-place.png: the translation window (169) opened again at the place it was
# left, beside the main and chat windows, at the third of the starts app_mainwindow makes in
# one home. Runs that one test on a real X server (Xvfb :36, no window manager, so no title
# bars) instead of offscreen; the test takes the shot itself with imagemagick's import.
#   docs/screenshots/translation-place.sh [BUILD_DIR]     (default build/default)
set -eu
OUT=$(cd "$(dirname "$0")" && pwd); SRC=$(cd "$OUT/../.." && pwd)
BUILD=${1:-$SRC/build/default}
Xvfb :36 -screen 0 1280x780x24 >/dev/null 2>&1 & XPID=$!
trap 'kill $XPID' EXIT
sleep 1
DISPLAY=:36 QT_QPA_PLATFORM=xcb ZORVI_TRANSLATION_SHOT="$OUT/translation-place.png" \
  ZORVI_BUILD_DIR="$BUILD" ZORVI_SOURCE_DIR="$SRC" \
  "$BUILD/tests/app/app_mainwindow" theTranslationWindowKeepsItsPlaceAcrossStarts
