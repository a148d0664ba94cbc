#!/usr/bin/env python3
"""Writes OUT/index.html from its template, with the sizes of the files the page downloads
itself (its progress counts what arrives against them, whatever the server compressed), and
OUT/sw.js from its template: the list of the page's files, and a cache name made from their
contents, so a new build replaces the cached one and an unchanged one keeps it. Every file is
kept beside its Brotli (.br) and gzip (.gz) forms for a server that sends those.
    stamp_worker.py SW_TEMPLATE OUT HTML_TEMPLATE"""
import glob
import gzip
import hashlib
import json
import os
import re
import subprocess
import sys

template, out, html = sys.argv[1], sys.argv[2], sys.argv[3]


def write_if_changed(path, text):
    if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


packs = sorted(os.path.basename(p) for p in glob.glob(os.path.join(out, "*.pack")))
# The code the first menu does not run, where the build split it off (tools/web/split.sh).
if os.path.exists(os.path.join(out, "index.deferred.wasm")):
    packs.insert(0, "index.deferred.wasm")
loaded = ["index.data", "index.wasm", "index.js"] + packs
sizes = {n: os.path.getsize(os.path.join(out, n)) for n in loaded}
# (The configured copy of the template is written over here, with the sizes in.)
page = open(html, encoding="utf-8").read()
page = page.replace("@SIZES@", json.dumps(sizes, separators=(",", ":")).replace('"', "&quot;"))
write_if_changed(os.path.join(out, "index.html"), page)

names = ["index.html", "index.js", "index.wasm", "index.data", "page.js", "manifest.webmanifest",
         "icons/192.png", "icons/512.png", "icons/quorvel.svg"]
names += sorted(os.path.basename(p) for p in glob.glob(os.path.join(out, "manifest-*.webmanifest")))
# Fetched only when an adult asks for a report, and kept then; so are a language's catalogue and
# the fallback fonts, when a language or a text needs them (tools/web/parts.txt).
later = ["print.js"]
for p in packs:
    (later if re.match(r"(lang-.*|arabic|fallback)\.pack$", p) else names).append(p)
digest = hashlib.sha256()
for n in names + later:
    with open(os.path.join(out, n), "rb") as f:
        digest.update(n.encode() + b"\0" + f.read())
text = open(template, encoding="utf-8").read()
text = text.replace("@VERSION@", digest.hexdigest()[:16])
text = text.replace("@FILES@", json.dumps(["./"] + names))
text = text.replace("@LATER@", json.dumps(later))
write_if_changed(os.path.join(out, "sw.js"), text)

# Compressed once a build, at the codecs' best; PNG art is compressed already.
for n in names + later + ["sw.js"]:
    src = os.path.join(out, n)
    if n.endswith(".png"):
        continue
    for ext in (".br", ".gz"):
        dst = src + ext
        if os.path.exists(dst) and os.path.getmtime(dst) >= os.path.getmtime(src):
            continue
        if ext == ".br":
            subprocess.run(["brotli", "-f", "-n", "-q", "11", "-o", dst, src], check=True)
            # brotli makes its output readable by its owner only; a server running as
            # another user must read it as it reads the file itself.
            os.chmod(dst, os.stat(src).st_mode & 0o777)
        else:
            with open(src, "rb") as f, open(dst + ".tmp", "wb") as g:
                g.write(gzip.compress(f.read(), 9, mtime=0))
            os.replace(dst + ".tmp", dst)
