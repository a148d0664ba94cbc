#!/usr/bin/env bash
# End-to-end with the keyboard alone: the real quorvel binary in a real X window (Xvfb), from
# the first menu to a stored score by Tab, the arrows, Return and Space (xdotool key), with no
# mouse at all: a player added by typing, a puzzle opened and drawn, and back to the menu. Then
# the same child by dwell: the pointer only moved and left to rest, never pressed.
#   keyboard.sh QUORVEL_BINARY RESOURCE_DIR OUT_DIR
# The Tab counts follow the screens' layouts: the focus goes in reading order, and each new
# screen gives it to its first control.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
# Keys by their X names, one after another, then a moment for the screen to follow.
keys() {
    local k
    for k in "$@"; do
        xdotool key --window "$wid" "$k"
        sleep 0.12
    done
    sleep 0.35
}
tabs() {  # $1 Tabs, then Return
    local i
    for ((i = 0; i < $1; i++)); do keys Tab; done
    keys Return
}

"$game" > "$out/console.log" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -1) || fail "no window"
sleep 0.7
shot menu

# The menu: the second control is Settings; on the settings, Select Player after the switches.
tabs 2
shot settings-by-keys
tabs 11
# The player screen: Add New, the name field (Return starts and ends the typing), Add & Use.
tabs 2
tabs 1
xdotool type --delay 60 "Kit"
keys Return
shot name-typed
tabs 1
wait_sql "SELECT name FROM player" "Kit" || fail "Kit was not added: $(sql 'SELECT * FROM player')"
# The menu again, its first control Play; the first kind; its first puzzle.
keys Return
keys Return
shot level-select-by-keys
keys Return
shot puzzle

# DOT 3x3 puzzle 1 by the arrows: the first key shows the frame on the top-left point; each
# line is its two points picked, then the second again to lift the pen.
puzzle1=$(grep -v '^[[:space:]]*#' "$res/puzzles/dot3x3.txt" | sed 's/#.*//' | awk 'NF { print; exit }')
[[ -n "$puzzle1" ]] || fail "no first puzzle in dot3x3.txt"
keys Down
at=1
go() {  # move the frame from point $at to point $1, then Space
    local r=$(((at - 1) / 3)) c=$(((at - 1) % 3)) r1=$((($1 - 1) / 3)) c1=$((($1 - 1) % 3))
    while ((r < r1)); do keys Down; r=$((r + 1)); done
    while ((r > r1)); do keys Up; r=$((r - 1)); done
    while ((c < c1)); do keys Right; c=$((c + 1)); done
    while ((c > c1)); do keys Left; c=$((c - 1)); done
    at=$1
    keys space
}
for seg in $puzzle1; do
    go "${seg%-*}"
    go "${seg#*-}"
    keys space
done
shot completed
wait_sql "SELECT score FROM player WHERE name = 'Kit'" 10 ||
    fail "the score is not 10: $(sql 'SELECT * FROM player') $(sql 'SELECT * FROM play')"
[[ $(sql "SELECT drawn_by || ' ' || result FROM play WHERE player = 'Kit'") == "keyboard completed" ]] ||
    fail "the play is not recorded as a keyboard completion: $(sql 'SELECT * FROM play')"
sleep 2.5  # the completion delay, then the level select
keys Escape
keys Escape
shot menu-again
kill -TERM "$pid"
wait "$pid" || fail "the game did not exit cleanly"
pid=""

# Dwell in the same window: the pointer moved and left to rest, never pressed. Kit starts the
# game with dwell at half a second.
sql "INSERT OR REPLACE INTO player_need (player, drawing) VALUES ('Kit', 'dwell time=0.5');
     INSERT OR REPLACE INTO preference VALUES ('start_with_last_player', '1'), ('last_player', 'Kit');"
"$game" > "$out/console-dwell.log" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -1) || fail "no window"
sleep 0.7
# The window's own pixels per content unit, from its size.
eval "$(xdotool getwindowgeometry --shell "$wid")"
rest() {  # content x y: move there (a small wobble, as eyes do), then rest past the time
    local x=$(awk -v v="$1" -v w="$WIDTH" 'BEGIN { printf "%d", v * w / 480 }')
    local y=$(awk -v v="$2" -v h="$HEIGHT" 'BEGIN { printf "%d", v * h / 320 }')
    xdotool mousemove --window "$wid" "$x" "$y"
    sleep 0.1
    xdotool mousemove --window "$wid" $((x + 2)) "$y"
    sleep 1.3  # well past the half second: a loaded machine's slow frames count less
}
away() { rest 240 300; }  # below the answer grid: nothing to dwell on
rest 230 150  # Play
rest 160 125  # DOT 3x3
rest 180 80   # puzzle 1
shot dwell-puzzle
cx() { echo $((280 + 80 * (($1 - 1) % 3))); }
cy() { echo $((80 + 80 * (($1 - 1) / 3))); }
for seg in $puzzle1; do
    a=${seg%-*} b=${seg#*-}
    rest "$(cx "$a")" "$(cy "$a")"
    rest "$(cx "$b")" "$(cy "$b")"
    away
    rest "$(cx "$b")" "$(cy "$b")"  # the pen's point again: lifted
    away
done
shot dwell-completed
wait_sql "SELECT score FROM player WHERE name = 'Kit'" 20 ||
    fail "the dwelt puzzle did not score: $(sql 'SELECT * FROM player') $(sql 'SELECT * FROM play')"
[[ $(sql "SELECT drawn_by FROM play WHERE player = 'Kit' ORDER BY rowid DESC LIMIT 1") == dwell ]] ||
    fail "the play is not recorded as dwelt: $(sql 'SELECT * FROM play')"
kill -TERM "$pid"
wait "$pid" || fail "the game did not exit cleanly"
echo "keyboard and dwell end-to-end: passed"
