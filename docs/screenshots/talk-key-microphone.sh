#!/bin/bash
# The audio window (153) under Xvfb :34 while a zorvi-cli participant talks from its
# microphone (`--microphone`): a PulseAudio daemon of our own has a null sink "zorvi_mic"
# whose monitor is every program's microphone, and pacat says a sentence into it. zorvi's
# speaker plays what alice's microphone heard (the speaker meter moves, "alice" was heard
# last). There is no session bus, so the window's last line says that F8 talks only while
# the window is active.
# Usage: docs/screenshots/talk-key-microphone.sh   (from a built tree: build/default)
set -u
S=$(cd "$(dirname "$0")/../.." && pwd)
B=${B:-$S/build/default}
W=${W:-/tmp/zorvi-shot-talk-key}; rm -rf $W; mkdir -p $W/home/config/zorvi $W/pulse
unset DBUS_SESSION_BUS_ADDRESS
Xvfb :34 -screen 0 1320x720x24 >/dev/null 2>&1 & XPID=$!
export PULSE_SERVER=unix:$W/pulse/native PULSE_RUNTIME_PATH=$W/pulse PULSE_STATE_PATH=$W/pulse
HOME=$W/home pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -L "module-null-sink sink_name=zorvi_null" -L "module-null-sink sink_name=zorvi_mic" \
  -L "module-native-protocol-unix socket=$W/pulse/native auth-anonymous=1" > $W/pulse.log 2>&1 & PPID_=$!
sleep 1.5
pactl set-default-sink zorvi_null; pactl set-default-source zorvi_mic.monitor
pacat --playback --raw --rate=8000 --channels=1 < /dev/zero & KPID=$!
pacat --playback --device=zorvi_mic --raw --rate=8000 --channels=1 < /dev/zero & K2PID=$!
espeak-ng -w $W/speech22.wav "Alice talks from her microphone. One, two, three, four, five, six, seven, eight, nine, ten."
sox -D $W/speech22.wav -r 8000 -b 16 -c 1 -t raw $W/speech.raw
cat > $W/home/config/zorvi/zorvi.plist <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>kAudioMute</key><integer>1</integer>
<key>kAudioMicGain</key><integer>71</integer>
<key>kOutputVolume</key><integer>70</integer>
</dict></plist>
PLIST
rm -f $W/refl.in && mkfifo $W/refl.in
python3 $S/tests/peers/reflector.py --bind 127.0.34.1 < $W/refl.in > $W/refl.out 2>&1 & RPID=$!
exec 7>$W/refl.in
sleep 0.5
HOME=$W/home XDG_CONFIG_HOME=$W/home/config XDG_STATE_HOME=$W/home/state XDG_CACHE_HOME=$W/home/cache \
  XDG_DATA_HOME=$W/home/data ZORVI_BIND_ADDRESS=127.0.34.5 \
  ZORVI_VERSION_URL=http://127.0.0.1:9/v \
  DISPLAY=:34 QT_QPA_PLATFORM=xcb $B/app/zorvi --connect 127.0.34.1 --nickname me > $W/zorvi.out 2>&1 & ZPID=$!
sleep 5
(sleep 25 | $B/cli/zorvi-cli --connect 127.0.34.1 --bind 127.0.34.2 --nickname alice \
   --microphone --codec g711u > $W/alice.out 2>&1) & APID=$!
export DISPLAY=:34
sleep 1
AUDIO=$(xdotool search --name "^Audio$" | head -1)
[ -n "$AUDIO" ] && xdotool windowmove $AUDIO 700 20 && xdotool windowraise $AUDIO && xdotool windowactivate $AUDIO 2>/dev/null
for i in $(seq 60); do grep -q '"microphone".*"ready"' $W/alice.out 2>/dev/null && break; sleep 0.25; done
sleep 2
pacat --playback --device=zorvi_mic --raw --format=s16le --rate=8000 --channels=1 < $W/speech.raw & SPID=$!
sleep 2.5
import -window root $S/docs/screenshots/talk-key-microphone.png
wait $SPID
kill $ZPID; sleep 1; kill $APID 2>/dev/null
echo quit >&7; exec 7>&-
sleep 0.5; kill $RPID $KPID $K2PID $PPID_ $XPID 2>/dev/null
