#!/bin/bash
# The audio window's speaker list just after a device was plugged in while Zorvi ran, under
# Xvfb :33: a PulseAudio daemon of our own with a null sink gives zorvi its devices; once the
# window is up a second sink is loaded and named "headset" in the ALSA configuration (how a
# new device appears to PortAudio), and opening the list finds it.
# Usage: docs/screenshots/audio-device-plugged.sh   (from a built tree: build/default)
set -u
S=$(cd "$(dirname "$0")/../.." && pwd)
B=${B:-$S/build/default}
W=${W:-/tmp/zorvi-shot-plugged}; rm -rf $W; mkdir -p $W/home/config/zorvi $W/pulse
Xvfb :33 -screen 0 900x560x24 >/dev/null 2>&1 & XPID=$!
export PULSE_SERVER=unix:$W/pulse/native PULSE_RUNTIME_PATH=$W/pulse PULSE_STATE_PATH=$W/pulse
HOME=$W/home pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -L "module-null-sink sink_name=zorvi_null" \
  -L "module-native-protocol-unix socket=$W/pulse/native auth-anonymous=1" > $W/pulse.log 2>&1 & PPID_=$!
sleep 1.5
pacat --playback --raw --rate=8000 --channels=1 < /dev/zero & KPID=$!
# The audio window opens at start, as when it was open at the last quit.
cat > $W/home/config/zorvi/zorvi.plist <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>kAudioWindVisible</key><integer>1</integer>
</dict></plist>
PLIST
HOME=$W/home XDG_CONFIG_HOME=$W/home/config XDG_STATE_HOME=$W/home/state XDG_CACHE_HOME=$W/home/cache \
  XDG_DATA_HOME=$W/home/data ZORVI_VERSION_URL=http://127.0.0.1:9/v \
  DISPLAY=:33 QT_QPA_PLATFORM=xcb $B/app/zorvi > $W/zorvi.out 2>&1 & ZPID=$!
export DISPLAY=:33
for i in $(seq 40); do AUDIO=$(xdotool search --name "^Audio$" 2>/dev/null | head -1); [ -n "$AUDIO" ] && break; sleep 0.25; done
xdotool windowmove $AUDIO 20 20 windowraise $AUDIO windowactivate $AUDIO 2>/dev/null
sleep 1
# Plugged in: a new sink, named as a device.
pactl load-module module-null-sink sink_name=zorvi_headset > /dev/null
pacat --playback --device=zorvi_headset --raw --rate=8000 --channels=1 < /dev/zero & HPID=$!
printf 'pcm.headset {\n  type pulse\n  device zorvi_headset\n  hint { show on description "Headset" }\n}\n' > $W/home/.asoundrc
# Tab to the speaker list and open it.
xdotool windowfocus --sync $AUDIO
for i in $(seq ${TABS:-1}); do xdotool key Tab; sleep 0.1; done
xdotool key alt+Down
sleep 1.5
import -window root $S/docs/screenshots/audio-device-plugged.png
kill $ZPID; sleep 1; kill $HPID $KPID $PPID_ $XPID 2>/dev/null
