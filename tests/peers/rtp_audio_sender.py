#!/usr/bin/env python3
"""A small RTP sender of G.723.1 speech for Zorvi's end-to-end tests.

Reads raw G.723.1 frames (as the ffmpeg command line writes them with -f g723_1),
packs FRAMES of them into each RTP datagram of payload type 4 (RFC 3551: 8 kHz clock,
the timestamp advancing 240 per frame) and sends the datagrams in real time from a
loopback address to a reflector's RTP port. It prints one JSON line at the end:
{"event": "sent", "datagrams": N, "frames": M, "last_seq": S}.
"""

import argparse
import json
import socket
import struct
import sys
import time

PAYLOAD_TYPE = 4
FRAME_SECONDS = 0.030
SAMPLES_PER_FRAME = 240
# The frame's size from the low two bits of its first byte: 6.3 kbit/s, 5.3 kbit/s, SID, none.
FRAME_SIZES = (24, 20, 4, 1)


def frames_of(data):
    at = 0
    while at < len(data):
        size = FRAME_SIZES[data[at] & 3]
        if at + size > len(data):
            break
        yield data[at:at + size]
        at += size


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--from", dest="source", required=True, help="loopback address to send from")
    parser.add_argument("--to", required=True, help="HOST:PORT of the reflector's RTP port")
    parser.add_argument("--ssrc", type=lambda v: int(v, 0), required=True)
    parser.add_argument("--seq", type=int, default=0, help="first sequence number")
    parser.add_argument("--frames", type=int, default=3, help="frames per datagram")
    parser.add_argument("file", help="raw G.723.1 frames")
    args = parser.parse_args()
    if not args.source.startswith("127."):
        parser.error("--from must be a loopback address")

    host, _, port = args.to.rpartition(":")
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((args.source, 0))
    with open(args.file, "rb") as f:
        frames = list(frames_of(f.read()))

    seq = args.seq & 0xFFFF
    timestamp = 0
    datagrams = 0
    start = time.monotonic()
    for first in range(0, len(frames), args.frames):
        group = frames[first:first + args.frames]
        marker = 0x80 if first == 0 else 0
        header = struct.pack(">BBHII", 0x80, marker | PAYLOAD_TYPE, seq, timestamp, args.ssrc)
        sock.sendto(header + b"".join(group), (host, int(port)))
        datagrams += 1
        last_seq = seq
        seq = (seq + 1) & 0xFFFF
        timestamp = (timestamp + SAMPLES_PER_FRAME * len(group)) & 0xFFFFFFFF
        due = start + (first + len(group)) * FRAME_SECONDS
        time.sleep(max(0.0, due - time.monotonic()))
    print(json.dumps({"event": "sent", "datagrams": datagrams, "frames": len(frames), "last_seq": last_seq}))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
