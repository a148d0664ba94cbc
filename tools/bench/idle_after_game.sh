#!/usr/bin/env bash
# CPU of an untouched level select under Xvfb, before any bird game and after each of three:
# five DOT 3x3 puzzles played by mouse lead to a bird game (a tap ends the knock-off game, the
# others end by their time limits), then the level select is left alone for 10 s.
#   tools/bench/idle_after_game.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"
in_xvfb 1280x800 "$0" "$@"
build=$(cd "${1:?usage: idle_after_game.sh BUILD_DIR}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
start_game "$build" "$tmp/data"
pid=$game_pid wid=$game_wid
sleep 0.5
click() { xdotool mousemove --window "$wid" $(($1 * 2)) $(($2 * 2)) click 1; sleep 0.4; }
point() {  # answer-side centre of DOT 3x3 point $1, in window pixels
    local r=$((($1 - 1) / 3)) c=$((($1 - 1) % 3))
    echo $(((280 + 80 * c) * 2)) $(((80 + 80 * r) * 2))
}
segment() {
    read -r x0 y0 < <(point "$1")
    read -r x1 y1 < <(point "$2")
    xdotool mousemove --window "$wid" "$x0" "$y0" mousedown 1
    sleep 0.05
    for f in 1 2 3 4; do
        xdotool mousemove --window "$wid" $((x0 + (x1 - x0) * f / 4)) $((y0 + (y1 - y0) * f / 4))
        sleep 0.03
    done
    xdotool mouseup 1
    sleep 0.1
}
idle() {  # percent of a core over 10 s
    local a b
    a=$(ticks "$pid")
    sleep 10
    b=$(ticks "$pid")
    awk -v a="$a" -v b="$b" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", (b - a) / hz / 10 * 100 }'
}
click 230 150  # Play
click 160 125  # DOT 3x3
before=$(idle)
puzzle=$(grep -v '^#' "$build/resources/puzzles/dot3x3.txt" | sed 's/#.*//' | awk 'NF { print; exit }')
after=()
for game in 1 2 3; do  # three bird games, each chosen at random by the game
    for round in 1 2 3 4 5; do
        click 180 80  # puzzle 1
        sleep 0.3
        for s in $puzzle; do segment "${s%-*}" "${s#*-}"; done
        sleep 2.6
    done
    click 80 130   # a bird: ends the knock-off game; the other two end by their time limits
    sleep 20
    after+=("$(idle)%")
done
stop_game
echo "level select untouched for 10 s: before any bird game ${before}% of a core; after each of three bird games ${after[*]}"
