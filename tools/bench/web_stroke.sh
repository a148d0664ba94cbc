#!/usr/bin/env bash
# Frames per second and move-to-frame latency of a stroke on a 2048 x 1536 canvas in headless
# Chromium, the CPU throttled through CDP, for each build given and beside the floor page (no
# game, the first build's rectangles put on a canvas of that size at the same rate):
#   tools/bench/web_stroke.sh BUILD_WEB [OTHER_BUILD_WEB ...]    (after make web)
#   RATES=1,6 the CPU slowdowns; WAYS=put,gl the floor's ways; STROKES=3 strokes each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
servers=()
trap 'kill "${servers[@]}" 2> /dev/null' EXIT
builds=()
for dir in "${@:-build-web}"; do
    dir=$(cd "$dir" && pwd)
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    python3 "$here/counting_server.py" "$dir" "$port" /dev/null &
    servers+=($!)
    builds+=("$(basename "$(dirname "$dir")")/$(basename "$dir")=http://127.0.0.1:$port/")
done
sleep 1
node "$here/web_stroke.js" "${RATES:-1,6}" "${builds[@]}"
