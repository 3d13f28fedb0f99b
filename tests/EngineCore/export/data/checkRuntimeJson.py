"""Checks a runtime JSON file with Python's own json module, which shares no
code with the writer: member order, unique keys, array lengths and kinds,
frame keys per clip and the four-decimal number form.

usage: checkRuntimeJson.py FILE RANGES FOUR_DECIMALS
RANGES is a JSON object {clip: [first, last]}; FOUR_DECIMALS is 1 or 0.
Prints OK, or the first fault found."""

import json
import re
import sys

faults = []


def fault(text):
    faults.append(text)
    raise SystemExit


def pairs(items):
    keys = [k for k, _ in items]
    if len(keys) != len(set(keys)):
        fault("duplicate key among %r" % keys)
    return items  # list of (key, value), order kept


def obj(value, where):
    if not isinstance(value, list) or any(not isinstance(p, tuple) for p in value):
        fault("%s is not an object" % where)
    return value


def keys(value):
    return [k for k, _ in value]


def get(value, key):
    for k, v in value:
        if k == key:
            return v
    fault("member %s missing" % key)


def numbers(value, where, length=None):
    if not isinstance(value, list) or any(isinstance(v, tuple) for v in value):
        fault("%s is not an array" % where)
    if any(not isinstance(v, float) for v in value):
        fault("%s holds something that is not a floating-point number" % where)
    if length is not None and len(value) != length:
        fault("%s has %d numbers, expected %d" % (where, len(value), length))


def main():
    path, ranges, four = sys.argv[1], json.loads(sys.argv[2]), sys.argv[3] == "1"
    text = open(path, encoding="utf-8").read()
    if re.search(r"\s", text):
        fault("whitespace in the file")
    floats = []

    def parse_float(token):
        floats.append(token)
        return float(token)

    root = json.loads(text, object_pairs_hook=lambda items: pairs([tuple(i) for i in items]),
                      parse_float=parse_float)
    if four:
        bad = [t for t in floats if not re.fullmatch(r"-?\d+\.\d{4}", t)]
        if bad:
            fault("numbers not in four-decimal form: %r" % bad[:5])
    root = obj(root, "root")
    if keys(root) != ["mesh", "skeleton", "animation", "uv_swap_items", "anchor_points_items"]:
        fault("top-level members %r" % keys(root))

    mesh = obj(get(root, "mesh"), "mesh")
    if keys(mesh) != ["points", "uvs", "indices", "regions"]:
        fault("mesh members %r" % keys(mesh))
    points = get(mesh, "points")
    n = len(points) // 2
    numbers(points, "points", 2 * n)
    numbers(get(mesh, "uvs"), "uvs", 2 * n)
    indices = get(mesh, "indices")
    if any(not isinstance(i, int) or i < 0 or i >= n for i in indices) or len(indices) % 3:
        fault("indices out of range or not whole triangles")
    regions = obj(get(mesh, "regions"), "regions")
    for name, region in regions:
        region = obj(region, name)
        if keys(region) != ["start_pt_index", "end_pt_index", "start_index", "end_index", "id", "weights"]:
            fault("region members %r" % keys(region))
        count = get(region, "end_pt_index") - get(region, "start_pt_index") + 1
        for bone, weights in obj(get(region, "weights"), "weights"):
            numbers(weights, "weights of %s in %s" % (bone, name), count)

    skeleton = obj(get(root, "skeleton"), "skeleton")
    ids = set()
    for name, bone in skeleton:
        bone = obj(bone, name)
        if keys(bone) != ["name", "id", "restParentMat", "localRestStartPt", "localRestEndPt", "children"]:
            fault("bone members %r" % keys(bone))
        if get(bone, "name") != name:
            fault("bone key %s names %s" % (name, get(bone, "name")))
        numbers(get(bone, "restParentMat"), "restParentMat", 16)
        numbers(get(bone, "localRestStartPt"), "localRestStartPt", 2)
        numbers(get(bone, "localRestEndPt"), "localRestEndPt", 2)
        ids.add(get(bone, "id"))
    for name, bone in skeleton:
        if any(c not in ids for c in get(bone, "children")):
            fault("bone %s lists a child id no bone has" % name)

    animation = obj(get(root, "animation"), "animation")
    if keys(animation) != list(ranges):
        fault("clips %r, expected %r" % (keys(animation), list(ranges)))
    region_names = keys(regions)
    bone_names = keys(skeleton)
    for clip, tracks in animation:
        tracks = obj(tracks, clip)
        if keys(tracks) != ["bones", "meshes", "uv_swaps", "mesh_opacities"]:
            fault("clip members %r" % keys(tracks))
        first, last = ranges[clip]
        expected = [str(f) for f in range(first, last + 1)]
        for track, frames in tracks:
            if keys(obj(frames, track)) != expected:
                fault("%s/%s frame keys %r" % (clip, track, keys(frames)[:4]))
        for _, frame in get(tracks, "bones"):
            if keys(frame) != bone_names:
                fault("bones of a frame %r" % keys(frame))
            for _, value in frame:
                if keys(value) != ["start_pt", "end_pt"]:
                    fault("bone frame members %r" % keys(value))
                numbers(get(value, "start_pt"), "start_pt", 2)
                numbers(get(value, "end_pt"), "end_pt", 2)
        for _, frame in get(tracks, "meshes"):
            if keys(frame) != region_names:
                fault("regions of a frame %r" % keys(frame))
            for name, value in frame:
                count = get(get(regions, name), "end_pt_index") - get(get(regions, name), "start_pt_index") + 1
                head = keys(value)[:3]
                if head != ["use_dq", "use_local_displacements", "use_post_displacements"]:
                    fault("mesh frame members %r" % keys(value))
                expected_keys = head[:]
                for kind in ("local", "post"):
                    flag = get(value, "use_%s_displacements" % kind)
                    if not isinstance(flag, bool):
                        fault("flag is not a boolean")
                    if flag:
                        expected_keys.append("%s_displacements" % kind)
                        numbers(get(value, "%s_displacements" % kind), kind, 2 * count)
                if keys(value) != expected_keys:
                    fault("displacements %r do not follow their flags" % keys(value))
        for _, frame in get(tracks, "uv_swaps"):
            if keys(frame) != region_names:
                fault("regions of a uv frame %r" % keys(frame))
            for _, value in frame:
                if keys(value) != ["local_offset", "global_offset", "scale", "enabled"]:
                    fault("uv swap members %r" % keys(value))
                scale = get(value, "scale")
                numbers(scale, "scale", 2)
                if get(value, "enabled") != (scale[0] > 0 and scale[1] > 0):
                    fault("enabled %r for scale %r" % (get(value, "enabled"), scale))
        for _, frame in get(tracks, "mesh_opacities"):
            if keys(frame) != region_names:
                fault("regions of an opacity frame %r" % keys(frame))
            for _, value in frame:
                numbers([get(value, "opacity")], "opacity", 1)
                if not 0 <= get(value, "opacity") <= 100:
                    fault("opacity out of range")

    items = obj(get(root, "uv_swap_items"), "uv_swap_items")
    if keys(items) != sorted(keys(items), key=lambda k: k.encode("utf-8")):
        fault("uv_swap_items not in byte order")
    for name, lst in items:
        for item in lst:
            if keys(item) != ["local_offset", "global_offset", "scale", "tag"]:
                fault("swap item members %r" % keys(item))
    anchors = obj(get(root, "anchor_points_items"), "anchor_points_items")
    if keys(anchors) != ["AnchorPoints"]:
        fault("anchor members %r" % keys(anchors))
    for anchor in get(anchors, "AnchorPoints"):
        if keys(anchor) != ["point", "anim_clip_name"]:
            fault("anchor members %r" % keys(anchor))
        numbers(get(anchor, "point"), "point", 2)


try:
    main()
except SystemExit:
    pass
except Exception as error:  # a parse error is a fault of the file
    faults.append("%s: %s" % (type(error).__name__, error))
print(faults[0] if faults else "OK")
