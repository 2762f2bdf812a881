#!/bin/bash
# Remakes the newcomer screenshots: docs/screenshots/newcomer.sh ZORVI_BINARY ZORVI_CLI PREFIX
# (PREFIX "before" for a build of an older commit, "after" for this one). Needs Xvfb on :9
# (Xvfb :9 -screen 0 1280x800x24 &) and imagemagick; every run has a home of its own.
Z=$1; CLI=$2; P=$3; OUT=$(cd "$(dirname "$0")" && pwd); SRC=$(cd "$OUT/../.." && pwd)
run() { H=$(mktemp -d); HOME=$H XDG_CONFIG_HOME=$H/.config XDG_STATE_HOME=$H/.state XDG_DATA_HOME=$H/.data ZORVI_VERSION_URL=http://127.0.0.1:9/v DISPLAY=:9 QT_QPA_PLATFORM=xcb timeout 40 "$Z" "$@" >/dev/null 2>&1 & echo $!; }
shoot() { DISPLAY=:9 import -window root "$OUT/$P-$1.png"; }
pid=$(run); sleep 5; shoot first-start; kill $pid; wait $pid 2>/dev/null
pid=$(run --connect no-such-host.invalid --nickname newcomer); sleep 6; shoot unknown-host; kill $pid; wait $pid 2>/dev/null
pid=$(run --connect 127.0.0.1:9 --nickname newcomer); sleep 6; shoot port-unreachable; kill $pid; wait $pid 2>/dev/null
python3 -u "$SRC/tests/peers/reflector.py" --bind 127.0.0.9 --port 0 > /tmp/newcomer-reflector.out 2>&1 & rp=$!; sleep 1
port=$(grep -o '"port": *[0-9]*' /tmp/newcomer-reflector.out | grep -o '[0-9]*$')
pid=$(run --connect 127.0.0.9:$port --nickname newcomer); sleep 6; shoot connected-no-sound
# A 1,999-character line from another participant (zorvi-cli of the same version).
rm -f /tmp/newcomer-feed; mkfifo /tmp/newcomer-feed
"$CLI" --connect 127.0.0.9:$port --nickname bob --bind 127.0.0.10 --timeout 30 < /tmp/newcomer-feed > /dev/null 2>&1 & cp=$!
exec 7>/tmp/newcomer-feed; sleep 4
line=$(python3 -c 'print(" ".join("w%d" % i for i in range(1, 1000))[:1990] + " THE-END")')
echo "chat $line" >&7; sleep 4; shoot long-line
echo quit >&7; exec 7>&-; wait $cp 2>/dev/null
kill $pid; wait $pid 2>/dev/null
kill $rp
