#!/bin/bash
# Remakes video-windows.png (the video windows of three zorvi-cli senders: Motion JPEG, H.263
# and H.264, drawn by zorvi) and video-notice.png (our own video still the placeholder: the
# participant list and a video window say why nobody sends theirs):
#   docs/screenshots/video-windows.sh [BUILD_DIR]     (default: build/default)
# Runs the application's video test under Xvfb :22; needs Xvfb and imagemagick.
set -eu
OUT=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "$OUT/../.." && pwd)
B=${1:-$SRC/build/default}
Xvfb :22 -screen 0 1280x800x24 >/dev/null 2>&1 &
X=$!
trap 'kill $X' EXIT
sleep 1
H=$(mktemp -d)
HOME=$H XDG_CONFIG_HOME=$H/.config XDG_STATE_HOME=$H/.state XDG_DATA_HOME=$H/.data \
  DISPLAY=:22 QT_QPA_PLATFORM=xcb ZORVI_BUILD_DIR=$B ZORVI_SOURCE_DIR=$SRC \
  ZORVI_VIDEO_SHOT=$OUT/video-windows.png ZORVI_NOTICE_SHOT=$OUT/video-notice.png \
  "$B/tests/app/app_video"
rm -rf "$H"
