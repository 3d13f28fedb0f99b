#!/usr/bin/env python3
"""Checks a region-order file against the runtime JSON it was made for: the
text is compact JSON of integers only, "meshes" lists the JSON's regions in
order with their ids and index ranges, "regionOrders" has one member per
clip, and every id in a "switch_order" is a region id.

usage: checkRegionOrder.py <region-order file> <runtime json>
prints OK, or the first problem and exits 1
"""
import json
import sys


def fail(message):
    print(message)
    sys.exit(1)


with open(sys.argv[1], encoding="utf-8") as f:
    text = f.read()
with open(sys.argv[2], encoding="utf-8") as f:
    runtime = json.load(f, object_pairs_hook=list)
meta = json.loads(text, object_pairs_hook=list)

if json.dumps(json.loads(text), separators=(",", ":"), ensure_ascii=False) != text:
    fail("the text is not compact JSON")
if [k for k, _ in meta] != ["meshes", "regionOrders"]:
    fail("root members are %r" % [k for k, _ in meta])
meshes, orders = meta[0][1], meta[1][1]
regions = dict(runtime)["mesh"]
regions = dict(regions)["regions"]
expected = [(name, [("id", dict(r)["id"]), ("startIndex", dict(r)["start_index"]), ("endIndex", dict(r)["end_index"])])
            for name, r in regions]
if meshes != expected:
    fail("meshes %r, expected %r" % (meshes, expected))
clips = [name for name, _ in dict(runtime)["animation"]]
if sorted(k for k, _ in orders) != sorted(clips):
    fail("regionOrders keys %r, clips %r" % ([k for k, _ in orders], clips))
ids = {dict(r)["id"] for _, r in regions}
for clip, switches in orders:
    for switch in switches:
        if [k for k, _ in switch] != ["switch_time", "switch_order"]:
            fail("%s: switch members %r" % (clip, switch))
        time, order = switch[0][1], switch[1][1]
        if type(time) is not int or any(type(i) is not int for i in order):
            fail("%s: a switch holds a number that is not an integer" % clip)
        if not set(order) <= ids:
            fail("%s: switch_order %r names ids that are no region's" % (clip, order))
print("OK")
