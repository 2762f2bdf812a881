#!/bin/bash
# Remakes chat-speaking-translating.png: the chat window reading chat aloud with own lines
# translated into Spanish, window 169 showing a participant's English in Spanish, and a
# sponsor banner from a local web server. Runs the Qt test app_speechsponsors on a real X
# server (Xvfb :25) instead of offscreen; it takes the shot itself with imagemagick's import.
#   docs/screenshots/speech-sponsors.sh [BUILD_DIR]     (default build/default)
set -eu
OUT=$(cd "$(dirname "$0")" && pwd); SRC=$(cd "$OUT/../.." && pwd)
BUILD=${1:-$SRC/build/default}
Xvfb :25 -screen 0 1280x780x24 >/dev/null 2>&1 & XPID=$!
trap 'kill $XPID' EXIT
sleep 1
DISPLAY=:25 QT_QPA_PLATFORM=xcb ZORVI_SCREENSHOT_DIR="$OUT" ZORVI_BUILD_DIR="$BUILD" \
  ZORVI_SOURCE_DIR="$SRC" "$BUILD/tests/app/app_speechsponsors"
