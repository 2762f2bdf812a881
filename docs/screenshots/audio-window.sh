#!/bin/bash
# The audio window (153) while a zorvi-cli participant speaks, under Xvfb :23: a PulseAudio
# daemon of our own with a null sink gives zorvi real devices; the speaker is on, so the
# participant's speech plays into the sink, whose monitor is the microphone: both meters move.
# Usage: docs/screenshots/audio-window.sh   (from a built tree: build/default)
set -u
S=$(cd "$(dirname "$0")/../.." && pwd)
B=${B:-$S/build/default}
W=${W:-/tmp/zorvi-shot-153}; rm -rf $W; mkdir -p $W/home/config/zorvi $W/pulse
Xvfb :23 -screen 0 1320x720x24 >/dev/null 2>&1 & XPID=$!
export PULSE_SERVER=unix:$W/pulse/native PULSE_RUNTIME_PATH=$W/pulse PULSE_STATE_PATH=$W/pulse
HOME=$W/home pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -L "module-null-sink sink_name=zorvi_null" \
  -L "module-native-protocol-unix socket=$W/pulse/native auth-anonymous=1" > $W/pulse.log 2>&1 & PPID_=$!
sleep 1.5
pacat --playback --raw --rate=8000 --channels=1 < /dev/zero & KPID=$!
espeak-ng -w $W/speech22.wav "The audio window shows the levels of what we hear and say. One, two, three, four, five, six, seven, eight, nine, ten." 
sox -D $W/speech22.wav -r 8000 -b 16 -c 1 $W/speech.wav
# Speaker on, a little squelch, and the window where the picture has it.
cat > $W/home/config/zorvi/zorvi.plist <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>kAudioMute</key><integer>1</integer>
<key>kAudioSquelch</key><integer>20</integer>
<key>kOutputVolume</key><integer>70</integer>
</dict></plist>
PLIST
rm -f $W/refl.in && mkfifo $W/refl.in
python3 $S/tests/peers/reflector.py --bind 127.0.23.1 < $W/refl.in > $W/refl.out 2>&1 & RPID=$!
exec 7>$W/refl.in
sleep 0.5
HOME=$W/home XDG_CONFIG_HOME=$W/home/config XDG_STATE_HOME=$W/home/state XDG_CACHE_HOME=$W/home/cache \
  XDG_DATA_HOME=$W/home/data ZORVI_BIND_ADDRESS=127.0.23.5 ZORVI_VERSION_URL=http://127.0.0.1:9/v \
  DISPLAY=:23 QT_QPA_PLATFORM=xcb $B/app/zorvi --connect 127.0.23.1 --nickname me > $W/zorvi.out 2>&1 & ZPID=$!
sleep 5
(sleep 25 | $B/cli/zorvi-cli --connect 127.0.23.1 --bind 127.0.23.2 --nickname alice \
   --send-audio $W/speech.wav --codec g711u > $W/alice.out 2>&1) & APID=$!
export DISPLAY=:23
sleep 1
AUDIO=$(xdotool search --name "^Audio$" | head -1)
[ -n "$AUDIO" ] && xdotool windowmove $AUDIO 700 20 && xdotool windowraise $AUDIO && xdotool windowactivate $AUDIO 2>/dev/null
# Once alice talks, give the meters a moment.
for i in $(seq 60); do grep -q '"audio-send".*"started"' $W/alice.out 2>/dev/null && break; sleep 0.25; done
sleep 1.5
import -window root $S/docs/screenshots/audio-window-153.png
kill $ZPID; sleep 1; kill $APID 2>/dev/null
echo quit >&7; exec 7>&-
sleep 0.5; kill $RPID $KPID $PPID_ $XPID 2>/dev/null
