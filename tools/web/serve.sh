#!/usr/bin/env bash
# Serves the browser build on this machine only, compressed as a real server would (Brotli,
# else gzip) and with byte ranges: serve.sh [DIR] [PORT]
set -euo pipefail
dir=${1:-build-web} port=${2:-8080}
exec python3 "$(dirname "$0")/serve.py" "$dir" "$port"
