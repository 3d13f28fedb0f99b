#!/usr/bin/env python3
"""Reads a packed binary file with msgpack.unpackb and prints what the tests
check, as one JSON object:
  length, element0, element1, indices, restPoints, uvs: the file's own values
  clips: per clip block (found through element 1) its name, sample times,
    and per sample the lengths of its point, UV and colour arrays, its
    points, and its colours
  blocksFollowOn: the blocks start at 5 and each starts right after the last
  floatsAre32: re-packing the value with use_single_float=True gives the
    file's bytes, so every float was a float 32 and every integer and
    container took msgpack's shortest form

usage: summarizeVellixPack.py <packed file>
"""
import json
import sys

import msgpack

with open(sys.argv[1], "rb") as f:
    data = f.read()
value = msgpack.unpackb(data)
ranges = value[1]
clips = []
follow_on = True
expected_first = 5
for first, last in zip(ranges[0::2], ranges[1::2]):
    follow_on = follow_on and first == expected_first and (last - first) % 4 == 0
    expected_first = last + 1
    samples = [value[at:at + 4] for at in range(first + 1, last + 1, 4)]
    clips.append({
        "name": value[first],
        "times": [s[0] for s in samples],
        "pointLengths": [len(s[1]) for s in samples],
        "uvLengths": [len(s[2]) for s in samples],
        "colorLengths": [len(s[3]) for s in samples],
        "points": [s[1] for s in samples],
        "uvs": [s[2] for s in samples],
        "colors": [s[3] for s in samples],
    })
follow_on = follow_on and expected_first == len(value)
print(json.dumps({
    "length": len(value),
    "element0": value[0],
    "element1": ranges,
    "indices": value[2],
    "restPoints": value[3],
    "uvs": value[4],
    "clips": clips,
    "blocksFollowOn": follow_on,
    "floatsAre32": msgpack.packb(value, use_single_float=True) == data,
}))
