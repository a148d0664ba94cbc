#!/usr/bin/env bash
# The browser build's budgets beside the desktop's steady puzzle frame, in one run:
#   tools/bench/web.sh [BUILD] [BUILD_WEB]    (after make build and make web)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build} web=$(cd "${2:-build-web}" && pwd)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
log=$(mktemp)
python3 "$here/counting_server.py" "$web" "$port" "$log" &
server=$!
trap 'kill $server; rm -f "$log"' EXIT
sleep 1
# The desktop's frame first, on a quiet machine, then the browser's.
for size in "1920 1080" "960 640"; do
    # shellcheck disable=SC2086
    "$build/quorvel_frame" $size 1000 | sed -n 's/^puzzle/desktop puzzle/p'
done
node "$here/web_bench.js" "$web" "http://127.0.0.1:$port/" "$log"
