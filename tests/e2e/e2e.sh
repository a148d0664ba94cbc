#!/usr/bin/env bash
# End-to-end: the real quorvel binary in a real X window (Xvfb), driven by real mouse and
# keyboard events (xdotool), checked by screenshots and by the database file.
#   e2e.sh QUORVEL_BINARY RESOURCE_DIR OUT_DIR
set -uo pipefail
source "$(dirname "$0")/lib.sh"
scale_x=2 scale_y=2

start_game() {  # $1: console log name
    "$game" > "$out/$1" 2>&1 &
    pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -1) || fail "no window"
    sleep 0.7
}
stop_game() {
    kill -TERM "$pid"
    wait "$pid" || fail "the game did not exit cleanly"
    pid=""
}
# Content units to window pixels, for the current window size.
px() { awk -v v="$1" -v s="$2" 'BEGIN { printf "%d", v * s + 0.5 }'; }
click() {  # content x y
    xdotool mousemove --window "$wid" "$(px "$1" $scale_x)" "$(px "$2" $scale_y)" click 1
    sleep 0.25
}
# A drag through content points "x,y x,y ...", moving in small steps as a finger would.
drag() {
    local pts=($@) i
    local x0=${pts[0]%,*} y0=${pts[0]#*,}
    xdotool mousemove --window "$wid" "$(px "$x0" $scale_x)" "$(px "$y0" $scale_y)" mousedown 1
    sleep 0.05
    for ((i = 1; i < ${#pts[@]}; i++)); do
        local x1=${pts[i]%,*} y1=${pts[i]#*,} k
        for k in 1 2 3 4 5 6 7 8; do
            xdotool mousemove --window "$wid" \
                "$(awk -v a="$x0" -v b="$x1" -v k=$k -v s=$scale_x 'BEGIN { printf "%d", (a + (b - a) * k / 8) * s + 0.5 }')" \
                "$(awk -v a="$y0" -v b="$y1" -v k=$k -v s=$scale_y 'BEGIN { printf "%d", (a + (b - a) * k / 8) * s + 0.5 }')"
            sleep 0.02
        done
        x0=$x1 y0=$y1
    done
    xdotool mouseup 1
    sleep 0.15
}
# Answer-side centre of DOT 3x3 point k.
point() { echo "$((280 + 80 * (($1 - 1) % 3))),$((80 + 80 * (($1 - 1) / 3)))"; }
puzzle1=$(grep -v '^[[:space:]]*#' "$res/puzzles/dot3x3.txt" | sed 's/#.*//' | awk 'NF { print; exit }')
play_puzzle1() {
    local seg
    for seg in $puzzle1; do drag "$(point "${seg%-*}")" "$(point "${seg#*-}")"; done
}

# 1. First start: the console lines and the menu on screen.
start_game console1.log
grep -qx "DATABASE NOT PRESENT: WAIT: COPYING" "$out/console1.log" || fail "no first-run copy line"
grep -qx "DATABASE COPY DONE." "$out/console1.log" || fail "no copy-done line"
shot menu
mean=$(convert "$out/01-menu.png" -format "%[fx:mean]" info:)
awk -v m="$mean" 'BEGIN { exit !(m > 0.2) }' || fail "the menu looks blank ($mean)"

# 2. Settings: sound off, then add O'Brien by typing the name.
click 160 200
click 325 118
wait_sql "SELECT sound FROM setting" 0 || fail "sound switch not stored"
click 230 279
click 230 200
click 230 150
xdotool type --delay 60 "O'Brien"
sleep 0.3
shot name-typed
click 230 200
wait_sql "SELECT name FROM player" "O'Brien" || fail "O'Brien was not added"

# 3. Play DOT 3x3 puzzle 1: one wrong line removed by its mark, then the pattern.
click 230 150
click 160 125
click 180 80
wrong=""
for k in 1 2 4 5 7 8; do
    if ! grep -qwE "$k-$((k + 1))|$((k + 1))-$k" <<< "$puzzle1"; then wrong=$k; break; fi
done
[[ -n "$wrong" ]] || fail "no wrong line to draw in: $puzzle1"
drag "$(point $wrong)" "$(point $((wrong + 1)))"
shot wrong-line
p=$(point $wrong)
click "${p%,*}" "${p#*,}"
play_puzzle1
shot completed
wait_sql "SELECT score FROM player WHERE name = 'O''Brien'" 9 || fail "score is not 9: $(sql 'SELECT * FROM player')"
sleep 2.5  # the completion delay, then back on the level select

# 4. The stats screen, then a restart that keeps the setting and the score.
click 20 290
click 20 290
click 300 200
shot stats
[[ $(sql "SELECT count(*) FROM play WHERE player = 'O''Brien' AND result = 'completed'") == 1 ]] ||
    fail "the completion is not in the play history: $(sql 'SELECT * FROM play')"

# 4b. The keyboard and the wheel: Escape is the back arrow, the wheel scrolls the instructions.
differ() { [[ $(compare -metric AE "$out/$1" "$out/$2" null: 2>&1) != 0 ]]; }
key() { xdotool key --window "$wid" "$1"; sleep 0.4; }
key Escape
shot menu-by-escape
click 460 300
shot instructions
xdotool mousemove --window "$wid" "$(px 240 $scale_x)" "$(px 200 $scale_y)"  # over the text
for _ in 1 2 3; do xdotool click --window "$wid" 5; sleep 0.1; done
sleep 0.3
shot instructions-wheeled
differ "$(printf %02d $((step - 1)))-instructions.png" "$(printf %02d $step)-instructions-wheeled.png" ||
    fail "the wheel did not scroll the instructions"
key Escape
shot menu-again
differ "$(printf %02d $((step - 3)))-menu-by-escape.png" "$(printf %02d $step)-menu-again.png" &&
    fail "Escape on the instructions did not lead back to the menu"
stop_game
start_game console2.log
grep -qx "DATABASE PRESENT: COPY IS NOT NECESSARY" "$out/console2.log" || fail "second start copied again"
[[ $(sql "SELECT sound FROM setting") == 0 ]] || fail "the sound setting was lost"
[[ $(sql "SELECT score FROM player") == 9 ]] || fail "the score was lost"

# 5. Resize mid-game: taps and drags still land on the right points.
click 160 200
click 230 279
click 230 150
click 230 98  # O'Brien, the first row of the list
click 230 150
click 160 125
click 180 80
xdotool windowsize "$wid" 720 400
sleep 0.7
scale_x=1.5 scale_y=1.25
shot resized
play_puzzle1
wait_sql "SELECT score FROM player" 19 || fail "after resizing the score is not 19: $(sql 'SELECT score FROM player')"
sleep 2.5
shot level-select-after-resize
stop_game

# 6. Another program holds the save under BEGIN EXCLUSIVE: the completion is kept, SIGTERM puts
# it in a held-writes file beside the save (said on the console), the next start writes it.
choose_obrien_puzzle1() {
    click 160 200
    click 230 279
    click 230 150
    click 230 98
    click 230 150
    click 160 125
    click 180 80
}
scale_x=2 scale_y=2
start_game console3.log
exec 3> >(exec sqlite3 "$db" > /dev/null 2>&1)  # the other program, fed through fd 3
echo "BEGIN EXCLUSIVE;" >&3
sleep 0.5
choose_obrien_puzzle1
play_puzzle1
sleep 1.5
shot completed-under-a-lock
stop_game
grep -q "kept in $db.held-" "$out/console3.log" || fail "the end under a lock did not say where the held writes went"
ls "$db".held-* > /dev/null 2>&1 || fail "no held-writes file beside the save"
echo "COMMIT;" >&3
exec 3>&-  # the other program lets the file go and ends
wait_sql "SELECT score FROM player" 19 || fail "the held completion was written while the file was held"
start_game console4.log
grep -q "wrote what an earlier run could not (1 play" "$out/console4.log" || fail "the next start did not write the held play"
[[ $(sql "SELECT score FROM player") == 29 ]] || fail "after the held play the score is not 29: $(sql 'SELECT score FROM player')"
ls "$db".held-* > /dev/null 2>&1 && fail "the held-writes file stayed after it was written"

# 7. SIGTERM in the middle of a puzzle records the play as left, with the time up to then.
choose_obrien_puzzle1
seg=${puzzle1%% *}
drag "$(point "${seg%-*}")" "$(point "${seg#*-}")"
sleep 1
stop_game
[[ $(sql "SELECT count(*) FROM play WHERE result = 'left' AND correct_lines = 1 AND seconds >= 1") == 1 ]] ||
    fail "the puzzle closed by SIGTERM is not a left play: $(sql 'SELECT * FROM play')"
echo "end-to-end: 1 passed, 0 failed"
