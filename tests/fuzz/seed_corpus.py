#!/usr/bin/env python3
"""Seeds the fuzz corpora from the tests' own files.

JSON texts are the raw-string literals of the test sources (documents, rig
templates, atlas layouts), given to every JSON reader; archives wrap those texts the way archive.data does
(magic 54, length, a FastLZ level-2 block of literal runs); images are the PNG
and JPEG files of the tests and resources, plus a few encodings ImageMagick
makes of them when it is installed.

usage: seed_corpus.py <output folder>   (creates json/ rig/ atlas/ archive/ image/ runtime/)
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


def main():
    out = sys.argv[1]
    runtime_player_seeds(out)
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
