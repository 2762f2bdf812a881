#!/bin/bash
# The main window while a zorvi-cli viewer watches us, with the local video window (10005) and
# the sending rates showing, under Xvfb :31. The application test that checks the rates takes
# the picture itself at that moment.
# Usage: docs/screenshots/local-video.sh   (from a built tree: build/default)
set -u
S=$(cd "$(dirname "$0")/../.." && pwd)
B=${B:-$S/build/default}
Xvfb :31 -screen 0 1280x800x24 >/dev/null 2>&1 & XPID=$!
sleep 1
cd $B/tests/app
DISPLAY=:31 QT_QPA_PLATFORM=xcb ZORVI_BUILD_DIR=$B ZORVI_SOURCE_DIR=$S \
  ZORVI_SCREENSHOT_DIR=$S/docs/screenshots \
  ./app_localvideo ratesShowWhileAViewerWatchesAndClearWhenStopped
kill $XPID
