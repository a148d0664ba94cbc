#!/usr/bin/env bash
# CPU of two screens left alone under Xvfb, beside the floor program in the same run: a DOT 3x3
# puzzle waiting for its first line (its per-frame completion check runs), and the new player's
# name field holding the keyboard (its caret blinks). Each figure is 10 s of CPU time as a
# percentage of one core; three rounds (IDLE_ROUNDS), the programs taking turns in each. With a
# second build directory (another commit, built the same way) its game is measured in turn too.
#   tools/bench/idle_screens.sh BUILD_DIR [OTHER_BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
in_xvfb 1280x800 "$0" "$@"
builds=("$(cd "${1:?usage: idle_screens.sh BUILD_DIR [OTHER_BUILD_DIR]}" && pwd)")
[[ -n "${2:-}" ]] && builds+=("$(cd "$2" && pwd)")
rounds=${IDLE_ROUNDS:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_AUDIODRIVER=dummy

fresh() {  # build: the game started with a fresh save
    rm -rf "$tmp/data"
    start_game "$1" "$tmp/data"
    sleep 0.5
}

declare -A puzzle field
floor=()
for ((i = 1; i <= rounds; i++)); do
    for b in "${builds[@]}"; do
        fresh "$b"
        click 230 150  # Play
        click 160 125  # DOT 3x3
        click 180 80   # puzzle 1
        sleep 1
        puzzle[$b]+="$(idle "$game_pid") "
        stop_game

        fresh "$b"
        click 160 200  # Settings
        click 230 279  # Select Player
        click 230 200  # Add New
        click 230 150  # the name field takes the keyboard
        xdotool type --window "$game_wid" --delay 50 Ann
        sleep 1
        field[$b]+="$(idle "$game_pid") "
        stop_game
    done
    floor+=("$(floor_idle "${builds[0]}")")
done
printf '| program | puzzle screen, untouched | name field holding the keyboard |\n|---|---|---|\n'
for b in "${builds[@]}"; do
    printf '| %s | %s%% of a core | %s%% of a core |\n' "$b" "${puzzle[$b]% }" "${field[$b]% }"
done
printf '| floor | %s%% of a core (untouched) | |\n' "${floor[*]}"
