#!/usr/bin/env bash
# CPU of the puzzle screen left alone under Xvfb for a child who dwells or scans, beside the
# floor program in the same run: dwell with the pointer resting on a point after its press (the
# fill done), one-switch scan once its highlight has come to rest (three passes with no press),
# the same scan while its highlight still moves (for scale), and the keyboard's frame shown on
# the back arrow. Each figure is 10 s of CPU time as a percentage of one core; three rounds
# (IDLE_ROUNDS), the programs taking turns in each.
#   tools/bench/idle_access.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"
in_xvfb 1280x800 "$0" "$@"
build=$(cd "${1:?usage: idle_access.sh BUILD_DIR}" && pwd)
rounds=${IDLE_ROUNDS:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_AUDIODRIVER=dummy

# A save whose last player Ann starts the game, with the way of drawing given.
with_ann() {  # drawing field
    rm -rf "$tmp/data"
    start_game "$build" "$tmp/data"
    sleep 0.5
    stop_game
    sqlite3 "$tmp/data/quorvel/dottodot.sqlite" "INSERT INTO player VALUES ('Ann', '0');
        INSERT INTO player_need (player, drawing) VALUES ('Ann', '$1');
        INSERT OR REPLACE INTO preference VALUES ('start_with_last_player', '1'), ('last_player', 'Ann');"
    start_game "$build" "$tmp/data"
    sleep 0.5
}
puzzle1() {  # by mouse clicks: Play, DOT 3x3, puzzle 1
    click 230 150
    click 160 125
    click 180 80
}

declare -a dwell scanrest scanmoving keys floor
for ((i = 1; i <= rounds; i++)); do
    # Dwell: each screen's control rested on in turn, then the pointer left on point 1.
    with_ann "dwell time=0.5"
    for p in "230 150" "160 125" "180 80" "280 80"; do
        set -- $p
        xdotool mousemove --window "$game_wid" $(($1 * 2)) $(($2 * 2))
        sleep 0.3
        xdotool mousemove --window "$game_wid" $(($1 * 2 + 2)) $(($2 * 2))
        sleep 1.2
    done
    dwell+=("$(idle "$game_pid")")
    stop_game

    # One switch at a pace of a second on the menu's four rows: moving for its first 12 s, then
    # at rest.
    with_ann "scan switches=1 pace=1.0"
    scanmoving+=("$(idle "$game_pid")")
    sleep 5
    scanrest+=("$(idle "$game_pid")")
    stop_game

    # The keyboard's frame on the puzzle's back arrow.
    with_ann "drag"
    puzzle1
    xdotool key --window "$game_wid" Tab
    sleep 1
    keys+=("$(idle "$game_pid")")
    stop_game

    floor+=("$(floor_idle "$build")")
done
printf '| program | figure per round |\n|---|---|\n'
printf '| dwell, resting after its press | %s%% of a core |\n' "${dwell[*]}"
printf '| one-switch scan at rest | %s%% of a core |\n' "${scanrest[*]}"
printf '| one-switch scan moving (1 s pace) | %s%% of a core |\n' "${scanmoving[*]}"
printf '| keyboard frame shown | %s%% of a core |\n' "${keys[*]}"
printf '| floor | %s%% of a core (untouched) |\n' "${floor[*]}"
