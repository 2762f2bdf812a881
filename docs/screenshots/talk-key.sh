#!/bin/bash
# Remakes talk-key-global.png (the audio window while the desktop portal's push-to-talk
# shortcut is held: "Hold to Talk" is down although another window could have the focus) and
# talk-key-notice.png (no portal: the window's last line says the key works only there):
#   docs/screenshots/talk-key.sh [BUILD_DIR]     (default: build/default)
# Runs the talk-key test (a fake portal on a private session bus) under Xvfb :34; needs Xvfb,
# dbus-daemon and imagemagick.
set -eu
OUT=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "$OUT/../.." && pwd)
B=${1:-$SRC/build/default}
Xvfb :34 -screen 0 800x600x24 >/dev/null 2>&1 &
X=$!
trap 'kill $X' EXIT
sleep 1
H=$(mktemp -d)
HOME=$H XDG_CONFIG_HOME=$H/.config XDG_STATE_HOME=$H/.state XDG_DATA_HOME=$H/.data \
  DISPLAY=:34 QT_QPA_PLATFORM=xcb ZORVI_BUILD_DIR=$B ZORVI_SOURCE_DIR=$SRC \
  ZORVI_TALK_KEY_SHOT=$OUT/talk-key-global.png ZORVI_TALK_KEY_NOTICE_SHOT=$OUT/talk-key-notice.png \
  "$B/tests/audio/ui/audio_ui_talkshortcut"
rm -rf "$H"
