#!/usr/bin/env bash
# The first visit on slow networks, served as tools/web/serve.py serves it (Brotli, else gzip):
#   tools/bench/first_visit.sh [BUILD_WEB] [RUNS]    (after make web; NETWORKS and CPUS narrow it,
#   LOCALE sets the browser's language, TIMELINE=1 prints each request of a cold visit)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web=$(cd "${1:-build-web}" && pwd)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
log=$(mktemp)
python3 "$here/../web/serve.py" "$web" "$port" "$log" > /dev/null &
server=$!
trap 'kill $server; rm -f "$log"' EXIT
sleep 1
node "$here/first_visit.js" "http://127.0.0.1:$port/" "$log" "${2:-1}"
