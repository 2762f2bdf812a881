#!/bin/bash
# Remakes the main window's video screenshots: docs/screenshots/video-send.sh ZORVI_BINARY
# Our own picture (the test pattern with the Swedish flag of our flag set) in the detailed
# layout, then the compact layout. Needs imagemagick; starts Xvfb on :21 unless it runs.
set -u
Z=$1; OUT=$(cd "$(dirname "$0")" && pwd)
export DISPLAY=:21
xdpyinfo >/dev/null 2>&1 || { Xvfb :21 -screen 0 1280x800x24 >/dev/null 2>&1 & sleep 1; }
shoot() {  # $1: file name, $2: detailed (true/false)
    H=$(mktemp -d); mkdir -p "$H/config/zorvi"
    cat > "$H/config/zorvi/zorvi.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>kUsePlist</key><true/>
<key>kShowFlag</key><true/>
<key>kFlagName</key><string>World:Sweden.png</string>
<key>kMaxFrameRate</key><integer>15</integer>
<key>kShowRefDetail</key><$2/>
</dict></plist>
PLIST
    HOME=$H XDG_CONFIG_HOME=$H/config XDG_STATE_HOME=$H/state XDG_CACHE_HOME=$H/cache \
        XDG_DATA_HOME=$H/data ZORVI_VERSION_URL=http://127.0.0.1:9/v QT_QPA_PLATFORM=xcb \
        "$Z" --video-source pattern >/dev/null 2>&1 & pid=$!
    sleep 6
    import -window root "$OUT/$1"
    kill $pid; wait $pid 2>/dev/null
    rm -rf "$H"
}
shoot video-send-detailed.png true
shoot video-send-compact.png false
