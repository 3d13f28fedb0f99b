#!/usr/bin/env python3
"""Seeds the fuzz corpora from the tests' own files.

JSON texts are the raw-string literals of the test sources (documents, rig
templates, atlas layouts), given to every JSON reader; archives wrap those texts the way archive.data does
(magic 54, length, a FastLZ level-2 block of literal runs); images are the PNG
and JPEG files of the tests and resources, plus a few encodings ImageMagick
makes of them when it is installed.

usage: seed_corpus.py <output folder>   (creates json/ rig/ atlas/ archive/ image/)
"""
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys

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


if __name__ == "__main__":
    main()
