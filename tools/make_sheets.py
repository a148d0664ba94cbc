#!/usr/bin/env python3
"""Writes the SVG sources of the bird games' sprite sheets (assets/art/*.svg).

Each frame is drawn in its own picture coordinates (100 x 100 for the trimmed bird frames, the
frame's own size for the worm) and placed so that exactly the frame table's cut rectangle of the
sheet holds it. The game rasterises each frame on its own, from its rectangle of the sheet, so a
drawing may run over its rectangle's edge (it is cut there) but never into another frame's
rectangle: `--check` says where one does. No clip paths, which not every rasteriser draws.
Run it after changing a drawing.
"""
import os
import sys

OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "art")

# (x, y, width, height, sourceX, sourceY) from the frame tables.
BIRD1 = [(92, 146, 82, 72, 8, 14), (2, 150, 88, 72, 5, 14), (2, 2, 92, 72, 3, 14), (176, 146, 70, 72, 14, 14),
         (96, 74, 90, 70, 4, 16), (96, 2, 92, 70, 3, 16), (2, 76, 88, 72, 5, 14), (92, 146, 82, 72, 8, 14)]
WARMFEED = [(2, 2, 60, 86, 19, 5), (64, 2, 60, 86, 19, 5), (126, 2, 60, 86, 19, 5), (188, 2, 60, 84, 19, 7),
            (2, 90, 60, 84, 19, 7), (64, 90, 60, 86, 19, 5), (126, 90, 62, 86, 18, 5)]
WARM = [(135, 54, 82, 50), (2, 54, 131, 50), (2, 2, 235, 50), (2, 106, 121, 50)]


def sheet(name, frames, draw, w=256, h=256):
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (w, h, w, h)]
    done = set()
    for i, f in enumerate(frames):
        if f[:4] in done:
            continue  # a frame that repeats another's rectangle shares its picture
        done.add(f[:4])
        x, y = f[0], f[1]
        sx, sy = (f[4], f[5]) if len(f) > 4 else (0, 0)
        parts.append('<g transform="translate(%d %d)">%s</g>' % (x - sx, y - sy, draw(i, f)))
    parts.append("</svg>")
    if CHECK:
        check(name, frames, parts, w, h)
        return
    with open(os.path.join(OUT, name), "w") as fh:
        fh.write("\n".join(parts) + "\n")


def check(name, frames, parts, w, h):
    """Renders each frame's drawing alone (rsvg-convert, at 4x) and reports any of its pixels
    that fall inside another frame's rectangle."""
    import subprocess
    import tempfile
    groups = [p for p in parts if p.startswith("<g transform")]
    rects = sorted({f[:4] for f in frames})
    bad = 0
    for gi, g in enumerate(groups):
        svg = parts[0] + g + "</svg>"
        with tempfile.NamedTemporaryFile(suffix=".svg", mode="w", delete=False) as t:
            t.write(svg)
        png = t.name + ".pam"
        subprocess.run(["rsvg-convert", "-z", "4", "-o", t.name + ".png", t.name], check=True)
        subprocess.run(["convert", t.name + ".png", "-alpha", "extract", "-depth", "8", "gray:" + png], check=True)
        data = open(png, "rb").read()
        for r in rects:
            x0, y0, rw, rh = (4 * v for v in r)
            hits = sum(1 for y in range(y0, y0 + rh) for x in range(x0, x0 + rw) if data[y * 4 * w + x] > 8)
            if hits and not inside(g, r, frames):
                print(f"{name}: drawing {gi} has {hits} pixels in frame {r}", file=sys.stderr)
                bad += 1
        os.unlink(t.name), os.unlink(t.name + ".png"), os.unlink(png)
    print(f"{name}: {'ok' if not bad else str(bad) + ' overlaps'}", file=sys.stderr)


def inside(group, rect, frames):
    """Whether the drawing is the one placed in that rectangle."""
    for f in frames:
        if f[:4] == rect:
            sx, sy = (f[4], f[5]) if len(f) > 4 else (0, 0)
            return group.startswith('<g transform="translate(%d %d)">' % (f[0] - sx, f[1] - sy))
    return False


CHECK = "--check" in sys.argv


WING = [-55, -28, 0, 32, 12, -12, -38, -55]


def bird(i, f):
    a = WING[i]
    return f"""
<path d="M30 52 L15 44 L17 62 Z" fill="#2b6cb0"/>
<ellipse cx="48" cy="57" rx="24" ry="18" fill="#3b8ee0"/>
<ellipse cx="52" cy="63" rx="15" ry="10" fill="#ffe8a3"/>
<circle cx="66" cy="40" r="13" fill="#3b8ee0"/>
<circle cx="70" cy="37" r="4.2" fill="#fff"/><circle cx="71.2" cy="37.2" r="2.2" fill="#1b1b1b"/>
<path d="M78 38 L86 42 L78 46 Z" fill="#ffb703" stroke="#e08e00" stroke-width="1"/>
<circle cx="62" cy="45" r="2.6" fill="#ff8fab" opacity="0.8"/>
<path d="M44 74 L42 84 M52 74 L54 84" stroke="#e08e00" stroke-width="2.6" stroke-linecap="round"/>
<g transform="rotate({a} 46 52)"><path d="M46 52 C 40 40 22 40 14 50 C 24 56 38 58 46 52 Z" fill="#2b6cb0"/>
<path d="M40 50 C 34 46 26 46 20 50" stroke="#1f4f86" stroke-width="1.4" fill="none"/></g>
"""


def eater(i, f):
    # A front-facing bird that takes the worm and swallows it.
    dy = 2 if i in (3, 4) else 0
    beak = {0: "M44 34 L54 34 L49 41 Z", 1: "M44 33 L54 33 L49 37 Z M44 38 L54 38 L49 43 Z",
            2: "M43 32 L55 32 L49 36 Z M43 39 L55 39 L49 45 Z", 3: "M44 36 L54 36 L49 42 Z",
            4: "M44 36 L54 36 L49 42 Z", 5: "M44 34 L54 34 L49 41 Z", 6: "M44 34 L54 34 L49 41 Z"}[i]
    worm = ""
    if i == 2:
        worm = '<path d="M49 37 q 4 6 0 12 q -4 6 0 10" stroke="#ff7aa2" stroke-width="4" fill="none" stroke-linecap="round"/>'
    if i == 3:
        worm = '<path d="M49 39 q 3 4 0 8" stroke="#ff7aa2" stroke-width="4" fill="none" stroke-linecap="round"/>'
    wings = ('<path d="M26 56 C 18 50 16 62 22 70 Z M72 56 C 80 50 82 62 76 70 Z" fill="#c2410c"/>' if i == 6
             else '<path d="M27 56 C 22 62 22 72 28 78 Z M71 56 C 76 62 76 72 70 78 Z" fill="#c2410c"/>')
    happy = '<path d="M40 24 q 3 -3 6 0 M52 24 q 3 -3 6 0" stroke="#1b1b1b" stroke-width="2" fill="none"/>' if i >= 5 else \
        '<circle cx="43" cy="25" r="3.6" fill="#fff"/><circle cx="43.5" cy="25.5" r="1.9" fill="#1b1b1b"/>' \
        '<circle cx="55" cy="25" r="3.6" fill="#fff"/><circle cx="55.5" cy="25.5" r="1.9" fill="#1b1b1b"/>'
    return f"""
<ellipse cx="49" cy="64" rx="23" ry="23" fill="#f97316"/>
<ellipse cx="49" cy="70" rx="14" ry="15" fill="#ffedd5"/>
{wings}
<g transform="translate(0 {dy})"><circle cx="49" cy="30" r="17" fill="#f97316"/>{happy}
<path d="{beak}" fill="#ffb703" stroke="#e08e00" stroke-width="0.8"/>{worm}</g>
<path d="M42 86 L40 91 M56 86 L58 91" stroke="#b45309" stroke-width="2.4" stroke-linecap="round"/>
"""


def dashes(curves, on, off):
    """Pieces [start, end] of the cubic curves, `on` long every `on + off` along them."""
    pts = []
    for p0, p1, p2, p3 in curves:
        for k in range(0 if not pts else 1, 201):
            t = k / 200
            pts.append(tuple((1 - t) ** 3 * p0[j] + 3 * (1 - t) ** 2 * t * p1[j] + 3 * (1 - t) * t * t * p2[j] +
                             t ** 3 * p3[j] for j in range(2)))
    along = [0.0]
    for u, v in zip(pts, pts[1:]):
        along.append(along[-1] + ((v[0] - u[0]) ** 2 + (v[1] - u[1]) ** 2) ** 0.5)

    def at(s):
        for k in range(1, len(pts)):
            if along[k] >= s:
                f = (s - along[k - 1]) / max(along[k] - along[k - 1], 1e-9)
                return tuple(pts[k - 1][j] + (pts[k][j] - pts[k - 1][j]) * f for j in range(2))
        return pts[-1]
    out, s = [], 0.0
    while s < along[-1]:
        out.append((at(s), at(min(s + on, along[-1]))))
        s += on + off
    return out


def worm(i, f):
    w = f[2]
    arch = {82: 24, 131: 18, 235: 2, 121: 20}[w]
    x0, x1 = 14, w - 8
    mid = (x0 + x1) / 2
    body = f"M{x0} 36 C {x0 + (mid - x0) * 0.5} {36 - arch} {mid} {36 - arch * 1.2} {mid} {36 - arch} S {x1 - (x1 - mid) * 0.4} 36 {x1} 38"
    # The body's rings, 2 long every 11 along the body, each its own short stroke (the same as a
    # dash pattern of "2 9", which not every rasteriser draws alike at every size).
    a = (x0, 36)
    c1, c2, b = (x0 + (mid - x0) * 0.5, 36 - arch), (mid, 36 - arch * 1.2), (mid, 36 - arch)
    d2, e = (x1 - (x1 - mid) * 0.4, 36), (x1, 38)
    d1 = (2 * b[0] - c2[0], 2 * b[1] - c2[1])
    rings = " ".join("M%.2f %.2f L%.2f %.2f" % (p[0][0], p[0][1], p[1][0], p[1][1])
                     for p in dashes([(a, c1, c2, b), (b, d1, d2, e)], 2, 9))
    return f"""
<path d="{body}" stroke="#e85d8a" stroke-width="16" fill="none" stroke-linecap="round"/>
<path d="{body}" stroke="#ff8fb3" stroke-width="11" fill="none" stroke-linecap="round"/>
<path d="{rings}" stroke="#e85d8a" stroke-width="11" fill="none"/>
<circle cx="{x0}" cy="35" r="10" fill="#ff8fb3" stroke="#e85d8a" stroke-width="2"/>
<circle cx="{x0 - 3}" cy="32" r="2.6" fill="#1b1b1b"/><circle cx="{x0 - 3.6}" cy="31.2" r="0.9" fill="#fff"/>
<path d="M{x0 - 6} 38 q 3 3 6 0" stroke="#9d174d" stroke-width="1.4" fill="none"/>
"""


sheet("bird1.svg", BIRD1, bird)
sheet("warmfeed.svg", WARMFEED, eater)
sheet("warm.svg", WARM, worm)
if not CHECK:
    print("wrote bird1.svg, warmfeed.svg, warm.svg", file=sys.stderr)
