#!/usr/bin/env bash
# CPU of the real game while a child draws: a 2560 x 1600 window under Xvfb, a DOT 5x5 puzzle,
# one stroke of 200 pointer moves sent with XTest (xdotool), the game's CPU time over the stroke.
#   tools/bench/stroke_cpu.sh BUILD_DIR [BUILD_DIR ...]   (several builds: side by side, one run)
set -euo pipefail
if [[ -z "${SC_INSIDE_XVFB:-}" ]]; then
    SC_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 2560x1600x24" bash "$0" "$@"
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_AUDIODRIVER=dummy
for build in "$@"; do
    export XDG_DATA_HOME="$tmp/data-$RANDOM"
    "$build/quorvel" > /dev/null 2>&1 &
    pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -1)
    xdotool windowmove "$wid" 0 0 windowsize "$wid" 2560 1600
    sleep 1
    sx=$(awk 'BEGIN { print 2560 / 480 }') sy=$(awk 'BEGIN { print 1600 / 320 }')
    at() { awk -v x="$1" -v y="$2" -v sx="$sx" -v sy="$sy" 'BEGIN { printf "%d %d", x * sx, y * sy }'; }
    click() { xdotool mousemove --window "$wid" $(at "$1" "$2") click 1; sleep 0.5; }
    click 230 150  # Play
    click 230 225  # DOT 5x5
    click 180 80   # puzzle 1
    sleep 0.5
    # The stroke: from the top left answer point along a zigzag, 200 moves.
    xdotool mousemove --window "$wid" $(at 264 53) mousedown 1
    a=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    t0=$(date +%s%N)
    for i in $(seq 1 200); do
        x=$(awk -v i="$i" 'BEGIN { printf "%.1f", 264 + 190 * (i % 50) / 50 }')
        y=$(awk -v i="$i" 'BEGIN { printf "%.1f", 53 + 200 * int(i / 50) / 4 + 10 * sin(i / 3) }')
        xdotool mousemove --window "$wid" $(at "$x" "$y")
    done
    t1=$(date +%s%N)
    b=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    [[ -n "${SC_SHOT:-}" ]] && import -window root "$SC_SHOT-$(basename "$(dirname "$build/x")").png"
    xdotool mouseup 1
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v a="$a" -v b="$b" -v hz="$(getconf CLK_TCK)" -v t0="$t0" -v t1="$t1" -v build="$build" \
        'BEGIN { s = (t1 - t0) / 1e9; printf "%s: %.2f s of CPU over a %.2f s stroke of 200 moves (%.0f %% of a core)\n", build, (b - a) / hz, s, (b - a) / hz / s * 100 }'
done
