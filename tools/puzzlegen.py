#!/usr/bin/env python3
"""Search helper for authoring puzzle sets.

Builds a set of 40 puzzles for one kind that meets the kind's shape figures exactly (segments
per puzzle, pieces, points used, and how many segments run along rows, columns, each diagonal
and each longer step, all read from assets/puzzles/kinds.txt), starting from hand-drawn pictures and filling the rest by a random search.
It writes the set in the puzzle-file format with a short description of each picture; the file is
the content, to be read and edited by hand afterwards.

    tools/puzzlegen.py KIND SEED > assets/puzzles/KIND.txt     (KIND: dot3x3 dot4x4 dot5x5 box3x3 box4x4)
"""
import math
import os
import random
import sys

KINDS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "puzzles", "kinds.txt")
# The kinds file names steps as the game's tests do; the search below uses shorter names.
STEP_NAMES = {"row": "row", "column": "col", "tl-br": "d1", "tr-bl": "d2"}


def step_name(name):
    if name in STEP_NAMES:
        return STEP_NAMES[name]
    rows, cols = name.rstrip("c").split("r")
    return "r%sc%s" % (rows, cols)


def load_kinds(path=KINDS_FILE):
    """The kinds and their shape figures from kinds.txt, keyed by the puzzle file's stem."""
    kinds, cur = {}, None
    for line in open(path, encoding="utf-8-sig"):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        key, vals = words[0], words[1:]
        if key == "kind":
            cur = {}
            continue
        if key == "label":
            cur["title"] = " ".join(vals)
        elif key == "points":
            cur["n"] = int(vals[0])
        elif key == "columns":
            cur["xs"] = int(vals[1]) - int(vals[0])
        elif key == "rows":
            cur["ys"] = int(vals[1]) - int(vals[0])
        elif key == "file":
            kinds[vals[0][:-4]] = cur
        elif key in ("segments", "pieces", "steps"):
            pairs = dict(v.split(":") for v in vals)
            if key == "steps":
                cur["dirs"] = {step_name(k): int(v) for k, v in pairs.items()}
            else:
                cur["segs" if key == "segments" else "pieces"] = {int(k): int(v) for k, v in pairs.items()}
        elif key == "points-used":
            cur["pts"] = (int(vals[0]), int(vals[1]))
    return kinds


KINDS = load_kinds()

# Hand-drawn pictures a child can name, written as segments a-b.
SEEDS = {
    "dot3x3": [
        ("arrow pointing right", "4-5 5-6 2-6 6-8"), ("letter T", "1-2 2-3 2-5 5-8"),
        ("letter L", "1-4 4-7 7-8 8-9"), ("letter Z", "1-2 2-3 3-5 5-7 7-8 8-9"),
        ("tent", "2-4 2-6 4-7 6-9"), ("cup", "1-4 4-8 8-6 6-3"), ("plus sign", "2-5 4-5 5-6 5-8"),
        ("letter X", "1-5 3-5 5-7 5-9"), ("letter C", "2-1 1-4 4-7 7-8"),
        ("boat with a mast", "4-5 5-6 4-8 8-6 2-5"), ("arrow pointing up", "4-2 2-6 2-5 5-8"),
        ("chair", "1-4 4-5 5-6 4-7 6-9"), ("two stripes", "1-2 2-3 7-8 8-9"),
        ("letter Y", "1-5 3-5 5-8"),
    ],
    "dot4x4": [
        ("house", "5-2 2-3 3-8 5-9 9-13 13-14 14-15 15-16 16-12 12-8"),
        ("arrow pointing right", "5-6 6-7 7-8 3-8 8-11"), ("letter E", "1-2 1-5 5-6 5-9 9-10 9-13 13-14"),
        ("stairs", "13-14 14-10 10-11 11-7 7-8 8-4"), ("letter T", "1-2 2-3 3-4 2-6 6-10 10-14"),
        ("kite", "2-5 2-7 5-10 7-10 10-14 14-15"), ("flag", "1-2 2-6 6-5 5-1 5-9 9-13"),
        ("house", "5-9 9-13 7-11 11-15 13-14 14-15 5-2 2-7"), ("arrow pointing up", "14-10 10-6 6-2 5-2 2-7"),
        ("letter F", "1-2 2-3 1-5 5-6 6-7 5-9 9-13"), ("letter H", "1-5 5-9 3-7 7-11 5-6 6-7"),
        ("cup", "1-5 5-10 10-11 11-8 8-4"), ("sailing boat", "9-14 14-15 15-12 9-10 10-11 11-12 10-6 6-2"),
        ("lightning bolt", "2-3 3-6 6-7 7-10 10-13"),
    ],
    "dot5x5": [
        ("house", "3-7 3-9 7-11 9-15 11-12 12-13 13-14 14-15 11-16 16-21 21-22 22-23 23-24 24-25 25-20 20-15"),
        ("tree", "3-7 3-9 7-8 8-9 8-13 13-18 18-23"),
        ("letter H", "1-6 6-11 11-16 16-21 11-12 12-13 13-14 14-15 5-10 10-15 15-20 20-25"),
        ("sailing boat", "3-8 8-13 3-9 9-13 16-17 17-18 18-19 19-20 16-22 20-24 22-23 23-24"),
        ("house with a door", "3-7 3-9 7-12 12-17 9-14 14-19 17-18 18-19 13-18"),
        ("fir tree", "3-7 3-9 7-8 8-9 8-13 13-18 18-23 22-23 23-24"),
        ("big arrow pointing right", "11-12 12-13 13-14 14-15 9-15 15-19 3-9 19-23"),
        ("letter E", "1-2 2-3 1-6 6-11 11-12 12-13 11-16 16-21 21-22 22-23"),
        ("plus sign", "3-8 8-13 13-18 18-23 11-12 12-13 13-14 14-15"),
        ("letter X", "1-7 7-13 13-19 19-25 5-9 9-13 13-17 17-21"),
        ("letter Z", "1-2 2-3 3-4 4-5 5-9 9-13 13-17 17-21 21-22 22-23 23-24 24-25"),
        ("stairs", "21-22 22-17 17-18 18-13 13-14 14-9 9-10 10-5"),
    ],
    "box3x3": [
        ("house", "2-5 2-7 5-9 7-11 9-13 13-14 14-15 15-11"), ("arrow pointing right", "5-6 6-7 7-8 3-8 8-11"),
        ("diamond", "2-5 2-7 5-10 7-10"), ("letter V", "1-6 6-11 11-14 4-7 7-10 10-15"),
        ("letter L", "1-5 5-9 9-13 13-14 14-15"), ("flag", "1-5 5-9 9-13 1-2 2-6 6-5"),
        ("stairs", "13-14 14-10 10-11 11-7 7-8 8-4"), ("kite", "2-5 2-7 5-10 7-10 10-14"),
        ("tent", "13-10 10-7 7-12 12-16 13-14 14-15 15-16"),
    ],
    "box4x4": [
        ("house", "3-7 3-9 7-11 9-15 11-16 16-21 21-22 22-23 23-24 24-25 25-20 20-15"),
        ("envelope", "1-2 2-3 3-4 4-5 1-7 7-13 13-9 9-5"),
        ("big diamond", "3-7 7-11 11-17 17-23 3-9 9-15 15-19 19-23"),
        ("letter T", "1-2 2-3 3-4 4-5 3-8 8-13 13-18 18-23"),
        ("arrow pointing up", "23-18 18-13 13-8 8-3 3-7 3-9 7-11 9-15"),
        ("sailing boat", "11-17 17-18 18-19 19-15 11-12 12-13 13-14 14-15 13-8 8-3 3-9 9-14"),
        ("stairs", "21-22 22-17 17-18 18-13 13-14 14-9 9-10 10-5"),
    ],
}


def parse(text):
    return [tuple(int(v) for v in w.split("-")) for w in text.split()]


class Grid:
    def __init__(self, k):
        self.n = k["n"]
        self.xs, self.ys = k["xs"], k["ys"]
        n = self.n
        self.edges = {}
        for a in range(1, n * n + 1):
            for b in range(a + 1, n * n + 1):
                c = self.category(a, b)
                if c in k["dirs"] and not self.through(a, b):
                    self.edges[(a, b)] = c

    def rc(self, p):
        return (p - 1) // self.n, (p - 1) % self.n

    def xy(self, p):
        r, c = self.rc(p)
        return c * self.xs, r * self.ys

    def category(self, a, b):
        (r1, c1), (r2, c2) = self.rc(a), self.rc(b)
        if r1 > r2 or (r1 == r2 and c1 > c2):
            r1, c1, r2, c2 = r2, c2, r1, c1
        dr, dc = r2 - r1, c2 - c1
        if dr == 0 and dc == 1:
            return "row"
        if dr == 1 and dc == 0:
            return "col"
        if dr == 1 and dc == 1:
            return "d1"
        if dr == 1 and dc == -1:
            return "d2"
        return "r%dc%d" % (dr, abs(dc))

    def through(self, a, b):
        (x0, y0), (x1, y1) = self.xy(a), self.xy(b)
        for p in range(1, self.n * self.n + 1):
            if p in (a, b):
                continue
            cx, cy = self.xy(p)
            t0, t1 = 0.0, 1.0
            ok = True
            for den, num in ((-(x1 - x0), x0 - (cx - 15)), (x1 - x0, (cx + 15) - x0),
                             (-(y1 - y0), y0 - (cy - 15)), (y1 - y0, (cy + 15) - y0)):
                if den == 0:
                    if num < 0:
                        ok = False
                    continue
                t = num / den
                if den < 0:
                    t0 = max(t0, t)
                else:
                    t1 = min(t1, t)
            if ok and t0 <= t1:
                return True
        return False


def key(seg):
    a, b = seg
    return (min(a, b), max(a, b))


def pieces(puz):
    parent = {}

    def find(x):
        while parent.setdefault(x, x) != x:
            x = parent[x]
        return x
    for a, b in puz:
        parent[find(a)] = find(b)
    return len({find(p) for s in puz for p in s})


def points(puz):
    return len({p for s in puz for p in s})


def profile(grid, puz):
    d = {}
    for s in puz:
        c = grid.edges[key(s)]
        d[c] = d.get(c, 0) + 1
    return d


def random_puzzle(grid, nseg, npieces, rng, weights):
    edges = list(grid.edges)
    for _ in range(200):
        sizes = [1] * npieces
        for _ in range(nseg - npieces):
            sizes[rng.randrange(npieces)] += 1
        used_pts, puz, ok = set(), [], True
        for size in sizes:
            piece_pts, piece = set(), []
            start = [e for e in edges if e[0] not in used_pts and e[1] not in used_pts]
            if not start:
                ok = False
                break
            e = rng.choices(start, [weights[grid.edges[x]] for x in start])[0]
            piece.append(e)
            piece_pts |= set(e)
            while len(piece) < size:
                cand = [x for x in edges if x not in piece and (x[0] in piece_pts or x[1] in piece_pts)
                        and x[0] not in used_pts and x[1] not in used_pts]
                if not cand:
                    break
                e = rng.choices(cand, [weights[grid.edges[x]] * (0.35 if (x[0] in piece_pts and x[1] in piece_pts)
                                                                  else 1.0) for x in cand])[0]
                piece.append(e)
                piece_pts |= set(e)
            if len(piece) < size:
                ok = False
                break
            used_pts |= piece_pts
            puz += piece
        if ok and pieces(puz) == npieces:
            # Drawing order: follow each piece as a pen would, and vary which end a segment starts from.
            return order(puz, rng)
    return None


def order(puz, rng):
    left, out = list(puz), []
    cur = None
    while left:
        nxt = [s for s in left if cur in s] if cur is not None else []
        s = rng.choice(nxt) if nxt else left[0]
        left.remove(s)
        a, b = s
        if cur is not None and b == cur:
            a, b = b, a
        elif cur is None or a != cur:
            if rng.random() < 0.5:
                a, b = b, a
        out.append((a, b))
        cur = b
    return out


def describe(grid, puz):
    np_ = pieces(puz)
    mirror = {key((mp(grid, a), mp(grid, b))) for a, b in puz} == {key(s) for s in puz}
    flip = {key((fp(grid, a), fp(grid, b))) for a, b in puz} == {key(s) for s in puz}
    sym = " (mirror-symmetric)" if mirror else (" (symmetric top to bottom)" if flip else "")
    if np_ > 1:
        words = {2: "two", 3: "three", 4: "four"}
        return "%s separate pieces%s" % (words[np_], sym)
    deg = {}
    for a, b in puz:
        deg[a] = deg.get(a, 0) + 1
        deg[b] = deg.get(b, 0) + 1
    v, e = len(deg), len(puz)
    cycles = e - v + 1
    cats = {grid.edges[key(s)] for s in puz}
    mx = max(deg.values())
    if cycles == 0:
        if mx <= 2:
            if len(cats) == 1:
                return "long straight line" + sym
            return path_name(grid, puz, deg) + sym
        if mx >= 4:
            return "star" + sym
        return ("arrow" if "d1" in cats and "d2" in cats else "branching shape") + sym
    if cycles == 1 and mx <= 2:
        names = {3: "triangle", 4: "diamond" if cats <= {"d1", "d2"} else ("square" if cats <= {"row", "col"} else "kite")}
        return names.get(e, "closed loop of %d sides" % e) + sym
    if cycles == 1:
        return "flag with a pole" + sym if mx == 3 else "loop with tails" + sym
    return "house of boxes" + sym if cycles >= 2 else "shape" + sym


def path_name(grid, puz, deg):
    # Walk the path from one end and read the turns.
    adj = {}
    for a, b in puz:
        adj.setdefault(a, []).append(b)
        adj.setdefault(b, []).append(a)
    end = next(p for p, d in deg.items() if d == 1)
    walk, prev = [end], None
    while len(walk) <= len(puz):
        nxt = [q for q in adj[walk[-1]] if q != prev]
        prev = walk[-1]
        walk.append(nxt[0])
    signs = []
    for a, b, c in zip(walk, walk[1:], walk[2:]):
        (x0, y0), (x1, y1), (x2, y2) = grid.xy(a), grid.xy(b), grid.xy(c)
        cr = (x1 - x0) * (y2 - y1) - (y1 - y0) * (x2 - x1)
        if cr != 0:
            signs.append(cr > 0)
    if not signs:
        return "long straight line"
    if len(signs) == 1:
        return "corner"
    if all(s == signs[0] for s in signs):
        return "hook" if len(signs) == 2 else "open box"
    if all(signs[i] != signs[i + 1] for i in range(len(signs) - 1)):
        return "zigzag" if len(signs) >= 3 else "step"
    return "winding path"


def mp(grid, p):
    r, c = grid.rc(p)
    return r * grid.n + (grid.n - 1 - c) + 1


def fp(grid, p):
    r, c = grid.rc(p)
    return (grid.n - 1 - r) * grid.n + c + 1


def build(kind, seed):
    k = KINDS[kind]
    rng = random.Random(seed)
    grid = Grid(k)
    lo, hi = k["pts"]
    targets = k["dirs"]
    cats = list(targets)
    # Slots: segment counts paired with piece counts.
    seglist = [s for s, c in sorted(k["segs"].items()) for _ in range(c)]
    piecelist = [p for p, c in sorted(k["pieces"].items()) for _ in range(c)]
    seeds = [(name, parse(t)) for name, t in SEEDS.get(kind, [])]
    seeds = [(nm, p) for nm, p in seeds if all(key(s) in grid.edges for s in p) and lo <= points(p) <= hi
             and len({key(s) for s in p}) == len(p)]
    while True:
        rng.shuffle(piecelist)
        slots = list(zip(seglist, piecelist))
        # Seeds take slots of their own shape where one is free.
        fixed = {}
        for nm, p in seeds:
            for i, sl in enumerate(slots):
                if i not in fixed and sl == (len(p), pieces(p)):
                    fixed[i] = (nm, p)
                    break
        pools = {}
        feasible = True
        for sl in set(slots):
            pool, seen = [], set()
            for t in range(4000):
                w = {c: rng.uniform(0.2, 3.0) for c in cats}
                for c in cats:
                    if c.startswith("r") and c not in ("row",):
                        w[c] = rng.uniform(0.0, 0.4)
                p = random_puzzle(grid, sl[0], sl[1], rng, w)
                if p is None or not (lo <= points(p) <= hi):
                    continue
                kk = frozenset(key(s) for s in p)
                if kk not in seen:
                    seen.add(kk)
                    pool.append(p)
                if len(pool) >= 600:
                    break
            if not pool:
                feasible = False
                break
            pools[sl] = pool
        if feasible:
            break
    cur = [fixed[i][1] if i in fixed else rng.choice(pools[sl]) for i, sl in enumerate(slots)]

    def energy(cur):
        tot = {c: 0 for c in cats}
        for p in cur:
            for c, v in profile(grid, p).items():
                tot[c] += v
        e = sum(abs(tot[c] - targets[c]) for c in cats) * 10
        pts = [points(p) for p in cur]
        e += (lo not in pts) * 5 + (hi not in pts) * 5
        e += (len(cur) - len({frozenset(key(s) for s in p) for p in cur})) * 20
        return e
    e = energy(cur)
    temp = 5.0
    for it in range(60000):
        if e == 0:
            break
        i = rng.randrange(len(cur))
        if i in fixed:
            continue
        old = cur[i]
        cur[i] = rng.choice(pools[slots[i]])
        ne = energy(cur)
        if ne <= e or rng.random() < math.exp((e - ne) / temp):
            e = ne
        else:
            cur[i] = old
        temp = max(0.05, temp * 0.9998)
    if e != 0:
        return None
    names = [fixed[i][0] if i in fixed else describe(grid, p) for i, p in enumerate(cur)]
    # Mix the hand-drawn pictures through the set rather than bunching them at the start.
    order_ = list(range(len(cur)))
    rng.shuffle(order_)
    return k, [(names[i], cur[i]) for i in order_]


def main():
    kind = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    while True:
        r = build(kind, seed)
        if r:
            break
        seed += 1000
    k, items = r
    print("# %s puzzles, one a line: segments a-b between point numbers, drawn in this order." % k["title"])
    print("# Points are numbered row by row from 1 at the top left to %d at the bottom right." % (k["n"] ** 2))
    print("# Made with tools/puzzlegen.py %s %d, then checked by hand." % (kind, seed))
    width = max(len(" ".join("%d-%d" % s for s in p)) for _, p in items)
    for i, (name, p) in enumerate(items, 1):
        line = " ".join("%d-%d" % s for s in p)
        print("%s  # %d: %s" % (line.ljust(width), i, name))


if __name__ == "__main__":
    main()
