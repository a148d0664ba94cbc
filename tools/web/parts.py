#!/usr/bin/env python3
"""Splits the browser build's resources into the parts of its download (tools/web/parts.txt):
FIRST, a folder packed into index.data, and one OUT/NAME.pack for each later part. A pack is
"QVPK", the length of its index (4 bytes, little-endian), the index as JSON ([path, size] for
each file, in order) and the files one after the other. FIRST.stamp changes whenever FIRST does.
    parts.py RESOURCES FIRST OUT"""
import fnmatch
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

resources, first, out = sys.argv[1], sys.argv[2], sys.argv[3]
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import pixels  # noqa: E402

# What the first part's cut fonts keep: Latin letters with their accents, the punctuation and
# signs of the game's own texts. Anything else is drawn once the whole fonts are in.
LATIN = ("U+0020-007E,U+00A0-017F,U+0218-021B,U+02C6,U+02DC,U+2013-2014,U+2018-201E,U+2022,"
         "U+2026,U+2039-203A,U+20AC,U+2122")
# What "arabic" keeps of the wide fallback face, as FILE-Arabic.EXT: the Arabic letters, their
# presentation forms and the joiners, which is all a page in Arabic needs of it.
ARABIC = "U+0020,U+00A0,U+0600-06FF,U+0750-077F,U+08A0-08FF,U+FB50-FDFF,U+FE70-FEFF,U+200C-200F"

rules = []
with open(os.path.join(here, "parts.txt")) as f:
    for line in f:
        words = line.split("#", 1)[0].split()
        if words:
            rules.append((words[0], words[1:]))

files = []
for dirpath, _, names in os.walk(resources):
    for n in names:
        files.append(os.path.relpath(os.path.join(dirpath, n), resources))
files.sort()

parts, order = {}, []
for rel in files:
    for part, patterns in rules:
        if any(fnmatch.fnmatchcase(rel, p) for p in patterns):
            part = part.replace("*", os.path.splitext(os.path.basename(rel))[0])
            if part not in parts:
                order.append((part, next(i for i, r in enumerate(rules) if r[1] is patterns)))
            parts.setdefault(part, []).append(rel)
            if part in ("subset", "arabic"):  # cut copies: the whole file goes on to a part
                continue
            break
    else:
        sys.exit(f"parts.py: {rel} is in no part of tools/web/parts.txt")


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    return True


# How the fonts are cut (no glyph names: nothing draws by them); a change cuts them again.
CUT = ["--layout-features=*", "--notdef-outline", "--name-IDs=*", "--name-languages=*"]


def subset(src, unicodes=LATIN):
    with tempfile.TemporaryDirectory() as tmp:
        cut = os.path.join(tmp, "cut")
        subprocess.run(["pyftsubset", src, "--unicodes=" + unicodes] + CUT +
                       ["--output-file=" + cut], check=True, stderr=subprocess.DEVNULL)
        with open(cut, "rb") as f:
            return f.read()


# The first part as a folder for --preload-file, made again only when something in it changed.
changed = not os.path.exists(first + ".stamp")
# (The raw pictures' writer is part of the recipe: a change to it writes them again.)
with open(os.path.join(here, "pixels.py"), "rb") as f:
    recipe = " ".join(CUT + [LATIN, hashlib.sha256(f.read()).hexdigest()])
if not os.path.exists(first + ".cut") or open(first + ".cut").read() != recipe:
    shutil.rmtree(first, ignore_errors=True)
    with open(first + ".cut", "w") as f:
        f.write(recipe)
# The first menu's pictures go raw (tools/web/pixels.py): a copy to load, not a decoding.
def first_name(rel):
    return rel[:-4] + ".px" if rel.startswith("images/") and rel.endswith(".png") else rel


wanted = set()
for rel in sorted(set(parts.get("first", [])) | set(parts.get("subset", []))):
    wanted.add(first_name(rel))
    src, dst = os.path.join(resources, rel), os.path.join(first, first_name(rel))
    if os.path.exists(dst) and os.path.getmtime(dst) >= os.path.getmtime(src):
        continue
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    if rel in parts.get("subset", []):
        write_if_changed(dst, subset(src))
    elif first_name(rel) != rel:
        with open(src, "rb") as f:
            write_if_changed(dst, pixels.raw_picture(f.read()))
    else:
        shutil.copyfile(src, dst)
    changed = True
for dirpath, _, names in os.walk(first):
    for n in names:
        rel = os.path.relpath(os.path.join(dirpath, n), first)
        if rel not in wanted:
            os.remove(os.path.join(dirpath, n))
            changed = True
if changed:
    with open(first + ".stamp", "w"):
        pass

# The later parts, in the order of tools/web/parts.txt.
made = []
for part, _ in sorted(order, key=lambda o: o[1]):
    if part in ("first", "subset") or part in made:
        continue
    made.append(part)
    index, body = [], []
    for rel in parts[part]:
        if part == "arabic":
            data = subset(os.path.join(resources, rel), ARABIC)
            rel = "-Arabic".join(os.path.splitext(rel))
        else:
            with open(os.path.join(resources, rel), "rb") as f:
                data = f.read()
        index.append([rel, len(data)])
        body.append(data)
    head = json.dumps(index, separators=(",", ":")).encode()
    write_if_changed(os.path.join(out, part + ".pack"),
                     b"QVPK" + struct.pack("<I", len(head)) + head + b"".join(body))
for n in os.listdir(out):
    if n.endswith(".pack") and n[:-5] not in made:
        os.remove(os.path.join(out, n))
