#!/usr/bin/env python3
"""Reads a packed binary file with msgpack.unpackb and prints what the tests
check, as one JSON object:
  length, element0, element1, indices, restPoints, uvs: the file's own values
  clips: per clip block (found through element 1) its name, sample times,
    and per sample the lengths of its point, UV and colour arrays, its
    points, and its colours
  blocksFollowOn: the blocks start at 5 and each starts right after the last
  floatsAre32: every element that holds floats (rest points, UVs, and per
    sample the frame, the points and the UVs) is written with the float 32
    type byte (0xca), whole numbers included, and re-packing the value with
    use_single_float=True gives the file's bytes, so every integer and
    container took msgpack's shortest form

usage: summarizeVellixPack.py <packed file>
"""
import json
import sys

import msgpack

with open(sys.argv[1], "rb") as f:
    data = f.read()
value = msgpack.unpackb(data)


def skip(at):
    """Offset just past the msgpack object at data[at]."""
    b = data[at]
    if b <= 0x7f or b >= 0xe0 or b in (0xc0, 0xc2, 0xc3):
        return at + 1
    fixed = {0xcc: 1, 0xcd: 2, 0xce: 4, 0xcf: 8, 0xd0: 1, 0xd1: 2, 0xd2: 4, 0xd3: 8, 0xca: 4, 0xcb: 8}
    if b in fixed:
        return at + 1 + fixed[b]
    if 0xa0 <= b <= 0xbf:
        return at + 1 + (b & 0x1f)
    sized = {0xd9: 1, 0xda: 2, 0xdb: 4, 0xc4: 1, 0xc5: 2, 0xc6: 4}
    if b in sized:
        n = int.from_bytes(data[at + 1:at + 1 + sized[b]], "big")
        return at + 1 + sized[b] + n
    at, count = elements(at)
    for _ in range(count):
        at = skip(at)
    return at


def elements(at):
    """(offset of the first element, element count) of the array at data[at]."""
    b = data[at]
    if 0x90 <= b <= 0x9f:
        return at + 1, b & 0x0f
    if b in (0xdc, 0xdd):
        width = 2 if b == 0xdc else 4
        return at + 1 + width, int.from_bytes(data[at + 1:at + 1 + width], "big")
    raise ValueError("unexpected msgpack type byte 0x%02x at %d" % (b, at))


def all_float32(at):
    """True when every element of the array at data[at] is a float 32."""
    at, count = elements(at)
    for _ in range(count):
        if data[at] != 0xca:
            return False
        at += 5
    return True


# The top-level elements' offsets, then the type byte of each float.
top = []
at, count = elements(0)
for _ in range(count):
    top.append(at)
    at = skip(at)
float_types_ok = all_float32(top[3]) and all_float32(top[4])
ranges = value[1]
clips = []
follow_on = True
expected_first = 5
for first, last in zip(ranges[0::2], ranges[1::2]):
    follow_on = follow_on and first == expected_first and (last - first) % 4 == 0
    expected_first = last + 1
    samples = [value[at:at + 4] for at in range(first + 1, last + 1, 4)]
    for at in range(first + 1, last + 1, 4):
        float_types_ok = (float_types_ok and data[top[at]] == 0xca and all_float32(top[at + 1])
                          and all_float32(top[at + 2]))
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
    "floatsAre32": float_types_ok and msgpack.packb(value, use_single_float=True) == data,
}))
