#!/usr/bin/env python3
"""Writes the page with its texts in every language: page_texts.py PAGE_JS PO_DIR OUT [MANIFEST]

The page's own texts (assets/web/page.js, marked N_()) are translated in the same catalogues
as the game's; the translated ones of each po/LANG.po, fuzzy ones left out as msgfmt leaves
them, fill the page's `var PAGE_TEXTS = {};` as {LANG: {English: translation}}. With MANIFEST
(the English web app manifest), a manifest-LANG.webmanifest beside OUT for each of them, its
description, lang and dir in that language; the page links the one of the language it speaks."""
import glob
import json
import os
import re
import sys

RIGHT_TO_LEFT = {"ar", "he", "fa", "ur"}


def unquote(s):
    return json.loads(s)  # a PO string is a C string; for these texts JSON's rules agree


def entries(path):
    entry, key = {}, None
    for line in open(path, encoding="utf-8").read().split("\n") + [""]:
        if not line.strip():
            if entry:
                yield entry
            entry, key = {}, None
        elif line.startswith("#:"):
            entry.setdefault("refs", "")
            entry["refs"] += line
        elif line.startswith("#,"):
            entry["flags"] = line
        elif line.startswith("#"):
            continue
        else:
            m = re.match(r'^(msgctxt|msgid_plural|msgid|msgstr(?:\[\d+\])?)\s+(".*")$', line)
            if m:
                key = m.group(1)
                entry[key] = unquote(m.group(2))
            elif key and line.startswith('"'):
                entry[key] += unquote(line)


def main():
    page, po_dir, out = sys.argv[1:4]
    texts = {}
    for po in sorted(glob.glob(os.path.join(po_dir, "*.po"))):
        lang = os.path.splitext(os.path.basename(po))[0]
        said = {}
        for e in entries(po):
            if "assets/web/page.js" not in e.get("refs", "") or "fuzzy" in e.get("flags", ""):
                continue
            if e.get("msgid") and e.get("msgstr") and "msgctxt" not in e:
                said[e["msgid"]] = e["msgstr"]
        if said:
            texts[lang] = said
    source = open(page, encoding="utf-8").read()
    marker = "var PAGE_TEXTS = {};"
    if marker not in source:
        sys.exit(page + ": no '" + marker + "' to fill")
    filled = source.replace(marker, "var PAGE_TEXTS = " +
                            json.dumps(texts, ensure_ascii=False, sort_keys=True) + ";")
    write_if_changed(out, filled)
    if len(sys.argv) > 4:
        english = json.load(open(sys.argv[4], encoding="utf-8"))
        for lang, said in texts.items():
            m = dict(english)
            m["description"] = said.get(english["description"], english["description"])
            m["lang"] = lang.replace("_", "-")
            m["dir"] = "rtl" if lang.split("_")[0] in RIGHT_TO_LEFT else "ltr"
            write_if_changed(os.path.join(os.path.dirname(out), "manifest-" + lang + ".webmanifest"),
                             json.dumps(m, ensure_ascii=False, indent=2) + "\n")


def write_if_changed(path, text):
    if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


main()
