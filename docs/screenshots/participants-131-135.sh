#!/bin/bash
# Participant list and info window with three zorvi-cli participants, under Xvfb :12.
set -u
B=/work/wt-roster-ui/build/default
S=/work/wt-roster-ui
W=${W:-/tmp/zorvi-shot-131}; mkdir -p $W
rm -rf $W/home && mkdir -p $W/home/config/zorvi
Xvfb :12 -screen 0 1024x700x24 >/dev/null 2>&1 & XPID=$!
sleep 1
rm -f $W/refl.in && mkfifo $W/refl.in
python3 $S/tests/peers/reflector.py --bind 127.0.12.1 < $W/refl.in > $W/refl.out 2>&1 & RPID=$!
exec 7>$W/refl.in
sleep 0.5
pids=()
for who in alice:2 bob:3 carol:4; do
  name=${who%%:*}; n=${who##*:}
  extra=""; [ $name = bob ] && extra="--send-video pattern"
  (sleep 60 | $B/cli/zorvi-cli --connect 127.0.12.1 --bind 127.0.12.$n --nickname $name $extra > $W/$name.out 2>&1) & pids+=($!)
done
sleep 2
HOME=$W/home XDG_CONFIG_HOME=$W/home/config XDG_STATE_HOME=$W/home/state XDG_CACHE_HOME=$W/home/cache \
  XDG_DATA_HOME=$W/home/data ZORVI_BIND_ADDRESS=127.0.12.5 ZORVI_VERSION_URL=http://127.0.0.1:9/v \
  DISPLAY=:12 QT_QPA_PLATFORM=xcb $B/app/zorvi --connect 127.0.12.1 --nickname me > $W/zorvi.out 2>&1 & ZPID=$!
sleep 6
# The reflector asks to show the participants: a bare header of data type 100.
echo "send $(printf '00%.0s' $(seq 22))0064001a" >&7
sleep 2
# Select bob in the list (Down from the top), then open the info window from the list's menu 132.
export DISPLAY=:12
LIST=$(xdotool search --name "Participants|\(3\)" | head -1)
xdotool windowfocus --sync $LIST 2>/dev/null; xdotool windowmove $LIST 20 330; xdotool windowsize $LIST 620 300
sleep 0.5
xdotool key --window $LIST Down
sleep 0.3
xdotool key --window $LIST Menu
sleep 0.5
xdotool key Down Return   # item 2: Participant Info
sleep 1
INFO=$(xdotool search --name "Participant Info" | head -1)
[ -n "$INFO" ] && xdotool windowmove $INFO 575 60
xdotool windowfocus $LIST 2>/dev/null
sleep 2
import -window root $S/docs/screenshots/participants-131-135.png
# The info window's session panel (Alt+S), after its next refresh.
[ -n "$INFO" ] && xdotool windowfocus --sync $INFO 2>/dev/null && xdotool key alt+s
sleep 2.5
import -window root $S/docs/screenshots/participants-135-session.png
kill $ZPID; sleep 1
for p in "${pids[@]}"; do kill $p 2>/dev/null; done
echo quit >&7; exec 7>&-
sleep 0.5; kill $RPID 2>/dev/null; kill $XPID
