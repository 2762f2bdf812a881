#!/usr/bin/env python3
"""Writes g711_audioop.bin, the independent G.711 reference the unit test compares with.

Made with Python's audioop module (Python 3.11; audioop was removed in 3.13), which carries
its own implementation of the CCITT tables. Layout:
  65536 bytes  mu-law code of every 16-bit sample, from -32768 up to 32767
  65536 bytes  A-law code of every 16-bit sample, in the same order
    512 bytes  the sample decoded from every mu-law code 0..255, 16-bit little-endian
    512 bytes  the sample decoded from every A-law code 0..255, 16-bit little-endian
"""
import audioop
import struct
import sys

samples = struct.pack("<65536h", *range(-32768, 32768))
codes = bytes(range(256))
out = (audioop.lin2ulaw(samples, 2) + audioop.lin2alaw(samples, 2) +
       audioop.ulaw2lin(codes, 2) + audioop.alaw2lin(codes, 2))
with open(sys.argv[1] if len(sys.argv) > 1 else "g711_audioop.bin", "wb") as f:
    f.write(out)
