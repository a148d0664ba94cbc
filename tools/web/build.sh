#!/usr/bin/env bash
# The browser build: the libraries once (cached under build-web/deps), the desktop build for the
# resources it makes, then the page into build-web/.
#   build.sh [OUT]   (OUT defaults to build-web)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mkdir -p "${1:-$root/build-web}" && cd "${1:-$root/build-web}" && pwd)
bash "$root/tools/web/setup.sh"
bash "$root/tools/web/deps.sh" "$out/deps"
make -C "$root" --no-print-directory build
bash "$root/tools/web/resources.sh" "$root/${BUILD:-build}/resources" "$out/deps/resources"
# What the first screens need, packed into index.data; the rest in packs fetched after it.
python3 "$root/tools/web/parts.py" "$out/deps/resources" "$out/deps/resources-first" "$out"
source "$root/tools/web/env.sh"
if [[ ! -e $out/deps/game/Makefile ]]; then
    emcmake cmake -S "$root" -B "$out/deps/game" -DCMAKE_BUILD_TYPE=Release \
        -DQUORVEL_WERROR="$([[ -n ${CI:-} ]] && echo ON || echo OFF)" \
        -DQUORVEL_WEB_DEPS="$out/deps" -DQUORVEL_WEB_RESOURCES="$out/deps/resources" \
        -DQUORVEL_WEB_OUT="$out" > /dev/null
fi
cmake --build "$out/deps/game" -j "${JOBS:-$(nproc)}"
echo "the browser build is in $out"
