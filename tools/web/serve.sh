#!/usr/bin/env bash
# Serves the browser build on this machine only: serve.sh [DIR] [PORT]
set -euo pipefail
dir=${1:-build-web} port=${2:-8080}
echo "Quorvel in a browser: http://127.0.0.1:$port/  (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$dir"
