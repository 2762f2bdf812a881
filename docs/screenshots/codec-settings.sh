#!/bin/bash
# The main window's Compression Settings: the compressor's dialog beside the main window after
# H.264 was picked in it, under Xvfb :35. The application test that checks the codec change
# takes the picture itself at that moment.
# Usage: docs/screenshots/codec-settings.sh   (from a built tree: build/default)
set -u
S=$(cd "$(dirname "$0")/../.." && pwd)
B=${B:-$S/build/default}
Xvfb :35 -screen 0 1280x800x24 >/dev/null 2>&1 & XPID=$!
sleep 1
cd $B/tests/app
DISPLAY=:35 QT_QPA_PLATFORM=xcb ZORVI_BUILD_DIR=$B ZORVI_SOURCE_DIR=$S \
  ZORVI_SCREENSHOT_DIR=$S/docs/screenshots \
  ./app_codecsettings codecPickedInTheDialogRebuildsTheSource
kill $XPID
