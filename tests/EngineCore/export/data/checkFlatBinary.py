#!/usr/bin/env python3
"""Reads a flat binary file with the Python classes flatc generated from the
schema and compares every field with the runtime JSON it was made from
(numbers narrowed to 32-bit floats, member order kept). Also checks that a
frame 0 is stored by leaving its field out.

usage: checkFlatBinary.py <generated module folder> <runtime json> <flat file>
prints OK, or the first difference and exits 1
"""
import json
import struct
import sys

sys.path.insert(0, sys.argv[1])
from RootData import RootData  # noqa: E402

FRAME_SLOT = 6  # vtable offset of "frame" (slot 1) in every frame table
problems = []


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def get(pairs, key, default=None):
    for k, v in pairs:
        if k == key:
            return v
    return default


def floats_json(pairs, key):
    v = get(pairs, key)
    return None if v is None else [f32(x) for x in v]


def vec(obj, name):
    """A vector field as a list, None when the field is absent."""
    if getattr(obj, name + "IsNone")():
        return None
    getter = getattr(obj, name)
    return [getter(j) for j in range(getattr(obj, name + "Length")())]


def text(b):
    return None if b is None else b.decode("utf-8")


def tables(obj, name):
    getter = getattr(obj, name)
    return [getter(j) for j in range(getattr(obj, name + "Length")())]


# ---- the runtime JSON in canonical form ----------------------------------

def track_json(clip, key, entry):
    frames = get(clip, key) or []
    return [(int(fk), [(ek, entry(e)) for ek, e in frame]) for fk, frame in frames]


def from_json(root):
    mesh = get(root, "mesh")
    out = {"mesh": {
        "points": floats_json(mesh, "points"),
        "uvs": floats_json(mesh, "uvs"),
        "indices": get(mesh, "indices"),
        "regions": [(k, {
            "start_pt_index": get(r, "start_pt_index"), "end_pt_index": get(r, "end_pt_index"),
            "start_index": get(r, "start_index"), "end_index": get(r, "end_index"), "id": get(r, "id"),
            "weights": [(b, [f32(x) for x in w]) for b, w in get(r, "weights")]})
            for k, r in get(mesh, "regions")]}}
    out["skeleton"] = [(k, {
        "id": get(b, "id"), "restParentMat": floats_json(b, "restParentMat"),
        "localRestStartPt": floats_json(b, "localRestStartPt"), "localRestEndPt": floats_json(b, "localRestEndPt"),
        "children": get(b, "children")}) for k, b in get(root, "skeleton")]
    out["animation"] = [(name, {
        "bones": track_json(clip, "bones", lambda e: {
            "start_pt": floats_json(e, "start_pt"), "end_pt": floats_json(e, "end_pt")}),
        "meshes": track_json(clip, "meshes", lambda e: {
            "use_dq": get(e, "use_dq"), "use_local_displacements": get(e, "use_local_displacements"),
            "use_post_displacements": get(e, "use_post_displacements"),
            "local_displacements": floats_json(e, "local_displacements"),
            "post_displacements": floats_json(e, "post_displacements")}),
        "uv_swaps": track_json(clip, "uv_swaps", lambda e: {
            "local_offset": floats_json(e, "local_offset"), "global_offset": floats_json(e, "global_offset"),
            "scale": floats_json(e, "scale"), "enabled": get(e, "enabled")}),
        "mesh_opacities": track_json(clip, "mesh_opacities", lambda e: {"opacity": f32(get(e, "opacity"))}),
    }) for name, clip in get(root, "animation")]
    out["uv_swap_items"] = [(k, [{
        "local_offset": floats_json(i, "local_offset"), "global_offset": floats_json(i, "global_offset"),
        "scale": floats_json(i, "scale"), "tag": get(i, "tag")} for i in items])
        for k, items in get(root, "uv_swap_items", [])]
    out["anchor_points_items"] = [{"point": floats_json(a, "point"), "anim_clip_name": get(a, "anim_clip_name")}
                                  for a in get(get(root, "anchor_points_items", []), "AnchorPoints", [])]
    return out


# ---- the flat binary in the same form ------------------------------------

def track_flat(clip_table, track_name, entries_name, entry):
    track = getattr(clip_table, track_name)()
    if track is None:
        return []
    out = []
    for frame in tables(track, "Frames"):
        if frame.Frame() == 0 and frame._tab.Offset(FRAME_SLOT) != 0:
            problems.append("%s: a frame 0 is stored instead of left out" % track_name)
        out.append((frame.Frame(), [(text(e.Name()), entry(e)) for e in tables(frame, entries_name)]))
    return out


def from_flat(buf):
    root = RootData.GetRootAs(buf, 0)
    mesh = root.Mesh()
    out = {"mesh": {
        "points": vec(mesh, "Points"), "uvs": vec(mesh, "Uvs"), "indices": vec(mesh, "Indices"),
        "regions": [(text(r.Name()), {
            "start_pt_index": r.StartPtIndex(), "end_pt_index": r.EndPtIndex(),
            "start_index": r.StartIndex(), "end_index": r.EndIndex(), "id": r.Id(),
            "weights": [(text(w.Name()), vec(w, "Weights")) for w in tables(r, "Weights")]})
            for r in tables(mesh, "Regions")]}}
    out["skeleton"] = [(text(b.Name()), {
        "id": b.Id(), "restParentMat": vec(b, "RestParentMat"), "localRestStartPt": vec(b, "LocalRestStartPt"),
        "localRestEndPt": vec(b, "LocalRestEndPt"), "children": vec(b, "Children")})
        for b in tables(root.Skeleton(), "Bones")]
    out["animation"] = [(text(c.Name()), {
        "bones": track_flat(c, "Bones", "Bones", lambda e: {
            "start_pt": vec(e, "StartPt"), "end_pt": vec(e, "EndPt")}),
        "meshes": track_flat(c, "Meshes", "Meshes", lambda e: {
            "use_dq": e.UseDq(), "use_local_displacements": e.UseLocalDisplacements(),
            "use_post_displacements": e.UsePostDisplacements(),
            "local_displacements": vec(e, "LocalDisplacements"),
            "post_displacements": vec(e, "PostDisplacements")}),
        "uv_swaps": track_flat(c, "UvSwaps", "UvSwaps", lambda e: {
            "local_offset": vec(e, "LocalOffset"), "global_offset": vec(e, "GlobalOffset"),
            "scale": vec(e, "Scale"), "enabled": e.Enabled()}),
        "mesh_opacities": track_flat(c, "MeshOpacities", "MeshOpacities", lambda e: {"opacity": e.Opacity()}),
    }) for c in tables(root.Animation(), "Clips")]
    items = root.UvSwapItems()
    out["uv_swap_items"] = [] if items is None else [(text(r.Name()), [{
        "local_offset": vec(i, "LocalOffset"), "global_offset": vec(i, "GlobalOffset"),
        "scale": vec(i, "Scale"), "tag": i.Tag()} for i in tables(r, "Items")]) for r in tables(items, "Regions")]
    anchors = root.AnchorPointsItems()
    out["anchor_points_items"] = [] if anchors is None else [
        {"point": vec(a, "Point"), "anim_clip_name": text(a.AnimClipName())} for a in tables(anchors, "AnchorPoints")]
    return out


def first_difference(a, b, path="root"):
    if type(a) != type(b):
        return "%s: %r in the JSON, %r in the flat binary" % (path, a, b)
    if isinstance(a, dict):
        for k in a:
            d = first_difference(a[k], b.get(k), path + "." + k)
            if d:
                return d
        return None
    if isinstance(a, (list, tuple)):
        if len(a) != len(b):
            return "%s: %d entries in the JSON, %d in the flat binary" % (path, len(a), len(b))
        for i, (x, y) in enumerate(zip(a, b)):
            d = first_difference(x, y, "%s[%d]" % (path, i))
            if d:
                return d
        return None
    return None if a == b else "%s: %r in the JSON, %r in the flat binary" % (path, a, b)


with open(sys.argv[2], encoding="utf-8") as f:
    expected = from_json(json.load(f, object_pairs_hook=list))
with open(sys.argv[3], "rb") as f:
    actual = from_flat(bytearray(f.read()))
difference = first_difference(expected, actual)
if difference or problems:
    print(difference or problems[0])
    sys.exit(1)
print("OK")
