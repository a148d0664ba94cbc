#!/usr/bin/env bash
# The stroke's code in the first module: the build's whole module split again on a profile that
# also draws a stroke (tools/web/profile.js with PROFILE_STROKE=1), two ways, each a page folder of
# its own beside the build (its other files linked), for tools/bench/web_stroke.sh:
#   OUT/full/build-web    everything the run to the puzzle and the stroke ran
#   OUT/stroke/build-web  the menu's profile and the functions the stroke itself first ran
# and the first module's size each way, plain, gzip and Brotli.
#   tools/bench/split_stroke.sh BUILD_WEB OUT    (after make web)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
split=$build/deps/game/split
source "$here/../web/env.sh"
# The instrumented module served as the page's code, the rest of the build linked.
page() {
    mkdir -p "$1"
    for f in "$build"/*; do
        case $(basename "$f") in deps | index.wasm | index.deferred.wasm | index.html | index.wasm.* | index.deferred.wasm.*) ;;
        *) ln -sfn "$f" "$1/" ;;
        esac
    done
}
page "$out/run"
cp "$build/index.html" "$out/run/"
PROFILE_STROKE=1 PROFILE_BEFORE_STROKE="$out/before.data" \
    node "$here/../web/profile.js" "$out/run" "$split/instrumented.wasm" "$out/full.data"
# A profile is 8 bytes of the module's hash, then each function's first-call order (0: never).
python3 - "$split/profile.data" "$out/before.data" "$out/full.data" "$out/stroke.data" << 'PY'
import struct, sys
def load(p):
    b = open(p, "rb").read()
    return b[:8], list(struct.unpack("<%dI" % ((len(b) - 8) // 4), b[8:]))
head, menu = load(sys.argv[1])
_, before = load(sys.argv[2])
_, after = load(sys.argv[3])
start = max(before)
stroke = [i for i, t in enumerate(after) if t > start]
last = max(menu)
for k, i in enumerate(stroke):
    if not menu[i]:
        menu[i] = last + 1 + k
open(sys.argv[4], "wb").write(head + struct.pack("<%dI" % len(menu), *menu))
print("functions: the menu's %d, to the puzzle and the stroke %d, the stroke's own %d" %
      (sum(1 for t in load(sys.argv[1])[1] if t), sum(1 for t in after if t), len(stroke)))
PY
size() { echo "$(stat -c %s "$1") bytes, gzip $(gzip -9c "$1" | wc -c), Brotli $(brotli -c -q 11 "$1" | wc -c)"; }
echo "index.wasm as built: $(size "$build/index.wasm")"
for way in full stroke; do
    dir=$out/$way/build-web
    page "$dir"
    wasm-split "$split/whole.wasm" --profile="$out/$way.data" --export-prefix=% \
        --enable-mutable-globals --enable-sign-ext --enable-bulk-memory \
        -o1 "$dir/index.wasm" -o2 "$dir/index.deferred.wasm"
    # The page's own record of the sizes, for its progress.
    python3 - "$build/index.html" "$dir" << 'PY'
import html, json, os, re, sys
s = open(sys.argv[1]).read()
m = re.search(r'(<meta name="quorvel-sizes" content=")([^"]*)', s)
sizes = json.loads(html.unescape(m.group(2)))
for k in ("index.wasm", "index.deferred.wasm"):
    sizes[k] = os.path.getsize(os.path.join(sys.argv[2], k))
s = s[:m.start(2)] + json.dumps(sizes).replace('"', "&quot;") + s[m.end(2):]
open(os.path.join(sys.argv[2], "index.html"), "w").write(s)
PY
    echo "index.wasm, $way: $(size "$dir/index.wasm")"
done
