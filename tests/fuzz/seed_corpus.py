#!/usr/bin/env python3
"""Seeds the fuzz corpora from the tests' own files.

JSON texts are the raw-string literals of the test sources (documents, rig
templates, atlas layouts), given to every JSON reader; archives wrap those texts the way archive.data does
(magic 54, length, a FastLZ level-2 block of literal runs); images are the PNG
and JPEG files of the tests and resources, plus a few encodings ImageMagick
makes of them when it is installed, and JPEG files whose header claims far
more pixels than their scan holds; layered images (psd/) are built here, small
whole files and files whose records claim more than their data holds.

Scene scripts (scene/) are hostile scripts the sandbox must stop.

usage: seed_corpus.py <output folder>   (creates json/ rig/ atlas/ archive/ image/ scene/ psd/ runtime/)
"""
import hashlib
import io
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RAW = re.compile(r'R"(\w*)\((.*?)\)\1"', re.S)


def test_sources():
    for folder, _, files in os.walk(os.path.join(ROOT, "tests")):
        for name in files:
            if name.endswith((".cpp", ".h")):
                yield os.path.join(folder, name)


def json_texts():
    for path in test_sources():
        with open(path, encoding="utf-8", errors="replace") as f:
            source = f.read()
        for match in RAW.finditer(source):
            text = match.group(2).strip()
            if text[:1] in "{[":
                yield text


def fastlz_literal_block(data):
    out = bytearray()
    for at in range(0, len(data), 32):
        run = data[at:at + 32]
        marker = 0x20 if at == 0 else 0  # level 2, carried by the first instruction
        out.append(marker | (len(run) - 1))
        out += run
    return bytes(out)


def archive_of(text):
    body = json.dumps({"BASE_KEY": text, "CHANGES": {"Change_1": {
        "CHANGE_DATA": text, "DATE": "Mon Dec 14 10:00:00 2026\n", "CHECKSUM": 0}}},
        separators=(",", ":")).encode() + b"\0"
    return struct.pack("<ii", 54, len(body)) + fastlz_literal_block(body)


def put(folder, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


# --- scene scripts: scripts that once hung or crashed the script sandbox, each
# driven at load time and from every function the scene calls
SCENE_ATTACKS = [
    "while true do pcall(function() while true do end end) end",
    "while true do xpcall(function() while true do end end, function(m) return m end) end",
    "xpcall(function() while true do end end, function() while true do end end)",
    "coroutine.wrap(function() while true do pcall(function() while true do end end) end end)()",
    "setmetatable({}, {__gc = function() while true do end end}) collectgarbage()",
    "basicGameLuaManager.__gc = function() while true do end end collectgarbage()",
    "for i = 1, 20 do local s = string.rep('x', 2^26) end",
    "while true do pcall(string.rep, 'x', 2^24) end",
    "local s = ('x'):rep(2^24) while true do local t = s .. s .. s .. s end",
    "string.find(('a'):rep(3000), '.-.-.-b')",
    "for w in ('a'):rep(5000):gmatch('a*a*b') do end",
    "table.insert(setmetatable({}, {__len = function() return 2^31 - 2 end}), 1, 'x')",
    "local f = loadstring and loadstring(string.dump(function() return 1 end)) if f then f() end",
]
SCENE_HOOKS = """
function runPrepareScene() attack() end
function announceEvent(name, manager) attack() end
function runScene(mode, args) attack() end
function runEventTime(tick, args) attack() end
function getAvailableModes() attack() return setmetatable({}, {__len = function() return 2^31 - 1 end}) end
"""


def scene_scripts(out):
    folder = os.path.join(out, "scene")
    for body in SCENE_ATTACKS:
        script = "local function attack() %s end\n%s" % (body, SCENE_HOOKS)
        put(folder, script.encode())
        put(folder, (script + "attack()\n").encode())
def psd_file(width, height, layers=(), composite=None, channels=3, depth=8):
    """A layered RGB image. layers: (top, left, bottom, right, name,
    [(channel id, compression, data bytes)]); composite: (compression, data)."""
    records, pixels = b"", b""
    for top, left, bottom, right, name, chans in layers:
        records += struct.pack(">iiiiH", top, left, bottom, right, len(chans))
        for cid, compression, data in chans:
            records += struct.pack(">hI", cid, 2 + len(data))
            pixels += struct.pack(">H", compression) + data
        padded = name + b"\0" * (3 - len(name) % 4)
        extra = struct.pack(">II", 0, 0) + bytes([len(name)]) + padded
        records += b"8BIMnorm" + bytes([255, 0, 0, 0]) + struct.pack(">I", len(extra)) + extra
    info = struct.pack(">h", len(layers)) + records + pixels if layers else b""
    info += b"\0" * (len(info) % 2)
    section = struct.pack(">I", len(info)) + info
    head = b"8BPS" + struct.pack(">H6xHIIHH", 1, channels, height, width, depth, 3)
    body = struct.pack(">II", 0, 0) + struct.pack(">I", len(section)) + section
    if composite:
        body += struct.pack(">H", composite[0]) + composite[1]
    return head + body


def psd_seeds():
    side = 16384
    plane = lambda w, h, n=1: zlib.compress(bytes(w * h * n), 9)
    small = [(cid, 2, plane(4, 3)) for cid in (-1, 0, 1, 2)]
    packed = [(cid, 1, struct.pack(">HHH", 2, 2, 2) + b"\xfd\x07" * 3) for cid in (0, 1, 2)]
    yield psd_file(8, 6, [(1, 1, 4, 5, b"zip", small), (0, 0, 3, 4, b"rle", packed)], (0, bytes(8 * 6 * 3)))
    yield psd_file(8, 6, [(0, 0, 3, 4, b"wide", [(0, 0, bytes(24)), (1, 3, plane(4, 3, 2))])],
                   (2, plane(8, 6, 6)), depth=16)
    flat = (0, bytes(4 * 4 * 3))
    # records claiming 16384 x 16384 2-byte channels with a few bytes of data
    yield psd_file(4, 4, [(0, 0, side, side, b"L%d" % i, [(c, 2, plane(8, 8)) for c in (-1, 0, 1, 2)])
                          for i in range(8)], (0, bytes(4 * 4 * 3 * 2)), depth=16)
    # layers without a colour channel, one and two of them
    yield psd_file(4, 4, [(0, 0, side, side, b"a", [])], flat)
    yield psd_file(4, 4, [(0, 0, side, side, b"a", []), (0, 0, side, side, b"b", [(-1, 0, b"")])], flat)
    # flattened images of 56 channels, whole and cut short
    yield psd_file(256, 256, composite=(2, plane(256, 256, 56)), channels=56)
    yield psd_file(side, side, composite=(3, plane(256, 256, 4)), channels=56)


def jpeg_seeds(scratch):
    """A small JPEG whose frame header is made to claim 16384 x 16384, in
    baseline and progressive form: the scan runs out at once."""
    if not shutil.which("convert"):
        return
    for progressive in (False, True):
        target = os.path.join(scratch, "claim.jpg")
        args = ["-interlace", "JPEG"] if progressive else []
        if subprocess.run(["convert", "-size", "16x16", "plasma:", "-quality", "95"] + args + [target],
                          check=False).returncode != 0:
            continue
        with open(target, "rb") as f:
            data = bytearray(f.read())
        os.remove(target)
        at = data.find(b"\xff\xc2" if progressive else b"\xff\xc0")
        if at >= 0:
            struct.pack_into(">HH", data, at + 5, 16384, 16384)
            yield bytes(data)
# ---- runtime player (fuzz_VellixRuntime) -------------------------------------
# Files crafted to make the loader spend memory: many long clips, zips that
# inflate to dense numbers or to blanks, and an entry that declares less than
# it inflates to. Run with -max_len large enough for the zips (about 20 KB).
RUNTIME_CHARACTER = ('{"mesh":{"points":[0,0,10,0,0,10],"uvs":[0,0,1,0,0,1],"indices":[0,1,2],'
                     '"regions":{"r":{"start_pt_index":0,"end_pt_index":2,"start_index":0,"end_index":2,'
                     '"id":0,"weights":{"root":[1,1,1]}}}},'
                     '"skeleton":{"root":{"name":"root","id":0,"restParentMat":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],'
                     '"localRestStartPt":[0,0],"localRestEndPt":[0,10],"children":[]}},"animation":{%s}}')


def zipped(name, chunks, declared=None):
    """A zip archive of one deflated entry holding the chunks' text; declared
    replaces the entry's stated size (a lie the reader must catch)."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        with archive.open(name, "w", force_zip64=False) as entry:
            for chunk in chunks:
                entry.write(chunk)
    data = buffer.getvalue()
    if declared is not None:
        for signature, offset in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
            at = data.find(signature)
            data = data[:at + offset] + struct.pack("<I", declared) + data[at + offset + 4:]
    return data


def runtime_player_seeds(out):
    folder = os.path.join(out, "runtime")
    clips = ",".join('"c%d":{"bones":{"0":{},"99999":{}},"meshes":{},"uv_swaps":{}}' % k for k in range(40))
    put(folder, (RUNTIME_CHARACTER % clips).encode())
    put(folder, (RUNTIME_CHARACTER % '"walk":{"bones":{"0":{"root":{"start_pt":[0,0],"end_pt":[1,9]}},'
                 '"3":{"root":{"start_pt":[0,0],"end_pt":[2,8]}}},"meshes":{},"uv_swaps":{}}').encode())
    megabyte = 1 << 20
    put(folder, zipped("dense_character_data.json", [b"["] + [b"0," * (megabyte // 2)] * 16 + [b"0]"]))
    put(folder, zipped("blank_character_data.json", [b"{"] + [b" " * megabyte] * 16 + [b"}"]))
    text = (RUNTIME_CHARACTER % "").encode()
    put(folder, zipped("short_character_data.json", [text], declared=len(text) - 7))


# ---- Document readers: crafted damage -----------------------------------------
# A small whole character document (grid, rig, one bone motor, every clip
# manager) and copies of it with one member damaged the way a broken disk or a
# hand edit would: values of the wrong kind inside members, triangles outside
# their points, numbers at and past the double range, nesting past the limit.
# Each goes to the JSON readers and, wrapped, to the archive reader.

def document_damage_texts():
    with open(os.path.join(ROOT, "tests", "fuzz", "characterDocument_seed.json"), encoding="utf-8") as f:
        base = f.read().strip()
    yield base
    package = ("MeshBoneComposition", "tri_packages", 0)
    damage = [
        (("MeshGrid", "res_x"), "six"),
        (("MeshGrid", "res_y"), 2.5),
        (("BonesMotorManager.default", "motors"), [1, 2]),
        (("BonesMotorManager.default", "motors", "motor_1"), 5),
        (("BonesMotorManager.default", "motors", "motor_1", "name"), 7),
        (("WarpMotorManager.default", "motors"), "none"),
        (package + ("tri_indices",), [0, 1, 1000000]),
        (package + ("tri_indices",), [0, 1, -5]),
        (package + ("tri_indices",), [0, 1]),
        (package + ("tri_indices",), [0, 1, "2"]),
        (package + ("scale_x",), True),
        (("AnchorHolder", "anchors"), [{"anim_clip": "default", "point": "here"}]),
    ]
    for path, value in damage:
        copy = json.loads(base)
        target = copy
        for key in path[:-1]:
            target = target[key]
        target[path[-1]] = value
        yield json.dumps(copy, separators=(",", ":"))
    # numbers are spliced in as text: json.dumps cannot write them
    for number in ("-2e308", "1.7976931348623159e308", "1e309", "1.7976931348623157e308",
                   "-1.7976931348623157e308", "1" + "0" * 309, "0.0001e313", "1e-400", "1e999999"):
        yield base.replace('"scale_x":1.0', '"scale_x":' + number, 1)
    yield "[" * 1001 + "]" * 1001
    yield '{"BASE_KEY":' + "[" * 5000 + "]" * 5000 + "}"


def main():
    out = sys.argv[1]
    runtime_player_seeds(out)
    for text in document_damage_texts():
        data = text.encode()
        put(os.path.join(out, "json"), data)
        put(os.path.join(out, "archive"), archive_of(text))
    for text in json_texts():
        data = text.encode()
        # every reader gets every text: the fuzzer finds its way from any JSON
        for kind in ("json", "rig", "atlas"):
            put(os.path.join(out, kind), data)
        put(os.path.join(out, "archive"), archive_of(text))
    images = os.path.join(out, "image")
    os.makedirs(images, exist_ok=True)
    for data in jpeg_seeds(out):
        put(images, data)
    for data in psd_seeds():
        put(os.path.join(out, "psd"), data)
    for base in ("tests", "resources"):
        for folder, _, files in os.walk(os.path.join(ROOT, base)):
            for name in files:
                if name.lower().endswith((".png", ".jpg", ".jpeg")):
                    path = os.path.join(folder, name)
                    shutil.copy(path, os.path.join(images, name))
                    if shutil.which("convert"):
                        for args, suffix in ((["-quality", "80"], "jpg"), (["-interlace", "PNG"], "png"),
                                             (["-depth", "16"], "png"), (["-type", "Grayscale"], "png"),
                                             (["-resize", "7x5!"], "png"), (["-resize", "9x3!"], "jpg")):
                            target = os.path.join(images, "%s-%s.%s" % (name, "_".join(args).strip("-"), suffix))
                            subprocess.run(["convert", path] + args + [target], check=False)
    scene_scripts(out)


if __name__ == "__main__":
    main()
