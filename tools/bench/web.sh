#!/usr/bin/env bash
# The browser build's budgets beside the desktop's steady puzzle frame, in one run:
#   tools/bench/web.sh [BUILD] [BUILD_WEB]    (after make build and make web)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build} web=$(cd "${2:-build-web}" && pwd)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web" > /dev/null 2>&1 &
server=$!
trap 'kill $server' EXIT
sleep 1
node "$here/web_bench.js" "$web" "http://127.0.0.1:$port/"
for size in "1920 1080" "960 640"; do
    # shellcheck disable=SC2086
    "$build/quorvel_frame" $size 300 | sed -n 's/^puzzle/desktop puzzle/p'
done
