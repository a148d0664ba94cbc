#!/usr/bin/env python3
"""Writes OUT/sw.js from its template: the list of the page's files, and a cache name made
from their contents, so a new build replaces the cached one and an unchanged one keeps it.
    stamp_worker.py SW_TEMPLATE OUT"""
import hashlib
import json
import os
import sys

template, out = sys.argv[1], sys.argv[2]
names = ["index.html", "index.js", "index.wasm", "index.data", "page.js", "manifest.webmanifest",
         "icons/192.png", "icons/512.png", "icons/quorvel.svg"]
# Fetched only when an adult asks for a report, and kept then.
later = ["print.js"]
digest = hashlib.sha256()
for n in names + later:
    with open(os.path.join(out, n), "rb") as f:
        digest.update(n.encode() + b"\0" + f.read())
text = open(template).read()
text = text.replace("@VERSION@", digest.hexdigest()[:16])
text = text.replace("@FILES@", json.dumps(["./"] + names))
text = text.replace("@LATER@", json.dumps(later))
target = os.path.join(out, "sw.js")
if not os.path.exists(target) or open(target).read() != text:
    with open(target, "w") as f:
        f.write(text)
