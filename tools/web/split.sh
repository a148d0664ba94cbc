#!/usr/bin/env bash
# Splits the page's code after a link: the instrumented index.wasm is driven to the first menu in
# Chromium (tools/web/profile.js), and the optimised module (index.wasm.orig) is split on that
# profile into index.wasm, what the menu runs, and index.deferred.wasm, the rest, which the page
# fetches behind the menu. Nothing to do when the link made nothing new.
#   split.sh OUT WORK   (OUT: the page's folder; WORK: where the whole modules and profile stay)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$1 work=$2
mkdir -p "$work"
if [[ -e $out/index.wasm.orig ]]; then
    # Out of the page's folder at once: it holds nothing a server should not hand out, and a
    # split cut off half way starts again from these.
    mv -f "$out/index.wasm.orig" "$work/whole.wasm"
    mv -f "$out/index.wasm" "$work/instrumented.wasm"
    rm -f "$out/index.deferred.wasm"
fi
if [[ -e $out/index.wasm && -e $out/index.deferred.wasm ]]; then
    exit 0
fi
if [[ ! -d $root/tests/web/node_modules/playwright-core ]]; then
    (cd "$root/tests/web" &&
        PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
node "$root/tools/web/profile.js" "$out" "$work/instrumented.wasm" "$work/profile.data"
# The features the link used (wasm-split reads no target-features section from it).
wasm-split "$work/whole.wasm" --profile="$work/profile.data" --export-prefix=% \
    --enable-mutable-globals --enable-sign-ext --enable-bulk-memory \
    -o1 "$work/primary.wasm" -o2 "$work/deferred.wasm"
mv -f "$work/deferred.wasm" "$out/index.deferred.wasm"
mv -f "$work/primary.wasm" "$out/index.wasm"
echo "split: index.wasm $(stat -c %s "$out/index.wasm") bytes," \
    "index.deferred.wasm $(stat -c %s "$out/index.deferred.wasm") bytes"
