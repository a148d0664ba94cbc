#!/usr/bin/env bash
# Whole-program figures under Xvfb, the game beside the minimal floor program in the same run:
# start-up to the first frame, resident memory on the busiest screen, CPU while untouched.
#   tools/bench/whole_program.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: whole_program.sh BUILD_DIR}" && pwd)
if [[ -z "${WP_INSIDE_XVFB:-}" ]]; then
    WP_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
game="$build/quorvel" floor="$build/quorvel_floor" res="$build/resources"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_AUDIODRIVER=dummy

first_frame() {  # command... ; prints ms
    "$@" 2>&1 | sed -n 's/^first frame at \([0-9.]*\) ms$/\1/p' | head -1
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

for i in 1 2 3 4 5; do
    rm -rf "$tmp/data"
    XDG_DATA_HOME="$tmp/data" first_frame "$game" --report-first-frame --quit-after 600 >> "$tmp/game-start"
    first_frame "$floor" "$res" --quit-after 600 >> "$tmp/floor-start"
done
game_start=$(median < "$tmp/game-start")
floor_start=$(median < "$tmp/floor-start")

# The busiest screen: a DOT 5x5 puzzle with lines drawn, a stroke held.
XDG_DATA_HOME="$tmp/data" "$game" > /dev/null 2>&1 &
gpid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -1)
sleep 0.5
ticks0=$(cpu_ticks $gpid)
sleep 10
ticks1=$(cpu_ticks $gpid)
hz=$(getconf CLK_TCK)
game_idle=$(awk -v a="$ticks0" -v b="$ticks1" -v hz="$hz" 'BEGIN { printf "%.2f", (b - a) / hz / 10 * 100 }')
xdotool mousemove --window "$wid" 460 300 click 1; sleep 0.3   # Play
xdotool mousemove --window "$wid" 460 450 click 1; sleep 0.3   # DOT 5x5
xdotool mousemove --window "$wid" 360 160 click 1; sleep 0.5   # puzzle 1
xdotool mousemove --window "$wid" 528 106 mousedown 1
for x in 560 600 624 660 700 720 760 800 816 860 880 912; do
    xdotool mousemove --window "$wid" "$x" 110; sleep 0.03
done
xdotool mousemove --window "$wid" 700 300; sleep 0.3
game_rss=$(rss_kb $gpid)
xdotool mouseup 1
kill $gpid; wait $gpid 2>/dev/null || true

"$floor" "$res" --lines 60 --circles 50 > /dev/null 2>&1 &
fpid=$!
sleep 1
fticks0=$(cpu_ticks $fpid)
sleep 10
fticks1=$(cpu_ticks $fpid)
floor_idle=$(awk -v a="$fticks0" -v b="$fticks1" -v hz="$hz" 'BEGIN { printf "%.2f", (b - a) / hz / 10 * 100 }')
floor_rss=$(rss_kb $fpid)
kill $fpid; wait $fpid 2>/dev/null || true

printf '| figure | game | floor | ratio |\n|---|---|---|---|\n'
printf '| start-up to the first frame (median of 5) | %s ms | %s ms | %.2f |\n' "$game_start" "$floor_start" \
    "$(awk -v a="$game_start" -v b="$floor_start" 'BEGIN { print a / b }')"
printf '| resident memory, busiest screen | %d KB | %d KB | %.2f |\n' "$game_rss" "$floor_rss" \
    "$(awk -v a="$game_rss" -v b="$floor_rss" 'BEGIN { print a / b }')"
printf '| CPU while untouched for 10 s | %s %% of a core | %s %% of a core | |\n' "$game_idle" "$floor_idle"
