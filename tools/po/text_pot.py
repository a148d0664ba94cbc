#!/usr/bin/env python3
"""Texts kept in data files, as catalogue entries.

  text_pot.py paragraphs FILE CONTEXT > OUT.pot   each paragraph of a text file
  text_pot.py labels FILE CONTEXT > OUT.pot       each "label NAME" line of the puzzle kinds

A paragraph is what stands between blank lines, taken without the spaces around it; the game
splits the file the same way (screens/information_scene.cpp) and reads each paragraph's
translation under CONTEXT, as it reads each kind's label under its own."""
import sys

COMMENTS = {
    "paragraphs": "a paragraph of the Information screen (scrolled, about 45 letters a "
                  "line); keep any {name} in braces as it is.",
    "labels": "a kind of puzzle, on its button (room for about 10 letters) and as the level "
              "select's title; keep the grid's size (3x3) as it is.",
}


def quote(s):
    s = s.replace("\\", "\\\\").replace('"', '\\"')
    lines = s.split("\n")
    parts = [l + "\\n" for l in lines[:-1]] + [lines[-1]]
    if len(parts) == 1:
        return '"%s"' % parts[0]
    return '""\n' + "\n".join('"%s"' % p for p in parts if p)


def texts(mode, text):
    if mode == "paragraphs":
        for number, para in enumerate(text.split("\n\n"), 1):
            yield number, para.strip()
    else:
        for number, line in enumerate(text.split("\n"), 1):
            if line.startswith("label "):
                yield number, line[len("label "):].strip()


def main():
    mode, path, context = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    out = ['msgid ""', 'msgstr ""', '"Content-Type: text/plain; charset=UTF-8\\n"', ""]
    seen = set()
    for number, t in texts(mode, text):
        if not t or t in seen:
            continue
        seen.add(t)
        out.append("#. TRANSLATORS: " + COMMENTS[mode])
        out.append("#: %s:%d" % (path, number))
        out.append("msgctxt %s" % quote(context))
        out.append("msgid %s" % quote(t))
        out.append('msgstr ""')
        out.append("")
    sys.stdout.write("\n".join(out) + "\n")


main()
