#!/usr/bin/env bash
# A stroke of 200 pointer moves in a 2560 x 1600 window under Xvfb, sent with XTest: the time
# from each move to its pixels on screen (the screen polled around the pointer) and the CPU the
# program spent, for the game on a DOT 5x5 puzzle and for the plain SDL2 floor program that
# redraws and presents everything on each move, side by side in one run.
#   tools/bench/stroke_latency.sh BUILD_DIR [GAME_BUILD_DIR ...]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
in_xvfb 2560x1600 "$0" "$@"
build=$(cd "${1:?usage: stroke_latency.sh BUILD_DIR [GAME_BUILD_DIR ...]}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_AUDIODRIVER=dummy
measure() {  # name pid window-title x0 y0 dx dy
    local a b t0 t1 out
    a=$(ticks "$2")
    t0=$(date +%s%N)
    out=$("$build/quorvel_latency" "$3" "$4" "$5" "$6" "$7" 200)
    t1=$(date +%s%N)
    b=$(ticks "$2")
    awk -v n="$1" -v o="$out" -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" -v hz="$(getconf CLK_TCK)" \
        'BEGIN { printf "%s: %s; CPU %.0f %% of a core over the stroke\n", n, o, (b - a) / hz / ((t1 - t0) / 1e9) * 100 }'
}
shift
for game in "$build" "$@"; do
    game=$(cd "$game" && pwd)
    start_game "$game" "$tmp/data-$RANDOM"
    pid=$game_pid wid=$game_wid
    xdotool windowmove "$wid" 0 0 windowsize "$wid" 2560 1600
    sleep 1
    at() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%d %d", x * 2560 / 480, y * 1600 / 320 }'; }
    for p in "230 150" "230 225" "180 80"; do  # Play, DOT 5x5, puzzle 1
        xdotool mousemove --window "$wid" $(at $p) click 1
        sleep 0.6
    done
    # From an answer point, onward in small steps down and to the right, mostly between points.
    measure "game ($game)" "$pid" Quorvel $(at 360 106) 2 3
    stop_game
done
"$build/quorvel_floor" "$build/resources" --lines 60 --circles 50 --follow 1 > /dev/null 2>&1 &
fpid=$!
fwid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvel floor$' | head -1)
xdotool windowmove "$fwid" 0 0 windowsize "$fwid" 2560 1600
sleep 1
measure "floor (redraws and presents everything)" "$fpid" "Quorvel floor" 1920 565 2 3
kill "$fpid"
wait "$fpid" 2>/dev/null || true
