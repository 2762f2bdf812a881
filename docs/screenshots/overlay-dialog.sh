#!/bin/bash
# The overlay dialog (166) under Xvfb :32, as its Qt test drives it: the fake camera's red
# picture in the preview, a chosen picture (white and green halves) laid over its bottom
# right quarter.
# Usage: docs/screenshots/overlay-dialog.sh   (from a built tree: build/default)
set -u
S=$(cd "$(dirname "$0")/../.." && pwd)
B=${B:-$S/build/default}
W=${W:-/tmp/zorvi-shot-166}; rm -rf $W; mkdir -p $W/home
Xvfb :32 -screen 0 640x400x24 >/dev/null 2>&1 & XPID=$!
sleep 1
HOME=$W/home XDG_RUNTIME_DIR=$W DISPLAY=:32 QT_QPA_PLATFORM=xcb ZORVI_SCREENSHOT_MS=4000 \
  $B/tests/video/ui/video_ui_OverlayAndImageControls \
  "previewShowsTheCameraWithTheChosenPictureInPlace:bottom right, quarter" > $W/test.out 2>&1 & TPID=$!
sleep 2.5
DISPLAY=:32 import -window root $S/docs/screenshots/overlay-dialog-166.png
wait $TPID; cat $W/test.out | grep -E "^(PASS|FAIL|Totals)"
kill $XPID 2>/dev/null
