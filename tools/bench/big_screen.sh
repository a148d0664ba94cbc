#!/usr/bin/env bash
# The game on a 4K screen beside the floor program, in one run under Xvfb (3840 x 2160): the
# first frame after a resize to full size, from the moment the program learns of the new size to
# that frame presented (median of ten resizes from 1920 x 1080, the two programs taking turns,
# five each, twice: this machine's speed drifts), resident
# memory on the menu at that size once its art has landed, and the fine detail of the menu's art
# (the sun, the board's corner) against the same drawings rasterised by rsvg-convert.
#   tools/bench/big_screen.sh BUILD_DIR [OLD_BUILD_DIR]   (the old build's detail, for contrast)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
in_xvfb 3840x2160 "$0" "$@"
build=$(cd "${1:?usage: big_screen.sh BUILD_DIR [OLD_BUILD_DIR]}" && pwd)
old=${2:+$(cd "$2" && pwd)}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_AUDIODRIVER=dummy
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
rss_mb() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# Resize five times to full size; the frames' times, then the memory and a screenshot.
measure() {  # name command...
    local name=$1 pid wid
    shift
    "$@" 2> "$tmp/$name.err" > /dev/null &
    pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvel' | head -1)
    sleep 1
    xdotool windowmove "$wid" 0 0  # the whole window on the screen, once it is full size
    for _ in 1 2 3 4 5; do
        xdotool windowsize "$wid" 1920 1080
        sleep 1.5
        xdotool windowsize "$wid" 3840 2160
        sleep 3
    done
    sleep 2
    echo "$(rss_mb $pid)" > "$tmp/$name.rss"
    import -window root "$tmp/$name.png"
    kill "$pid"
    wait "$pid" 2> /dev/null || true
}
XDG_DATA_HOME="$tmp/data" measure game2 "$build/quorvel" --report-resize
measure floor2 "$build/quorvel_floor" "$build/resources" --texts 5 --report-resize 1
XDG_DATA_HOME="$tmp/data" measure game "$build/quorvel" --report-resize
measure floor "$build/quorvel_floor" "$build/resources" --texts 5 --report-resize 1
[[ -n $old ]] && XDG_DATA_HOME="$tmp/data-old" measure old "$old/quorvel"
resize() {
    cat "$tmp/$1.err" "$tmp/${1}2.err" |
        sed -n 's/^frame after resize to 3840x2160: \([0-9.]*\) ms$/\1/p' | median
}
game_ms=$(resize game) floor_ms=$(resize floor)
echo "first frame after a resize to 3840x2160: game $game_ms ms, floor $floor_ms ms" \
    "(ratio $(awk -v a="$game_ms" -v b="$floor_ms" 'BEGIN { printf "%.2f", a / b }'), medians of 10)"
echo "resident memory at 3840x2160: game $(cat "$tmp/game.rss") MB, floor $(cat "$tmp/floor.rss") MB" \
    "(ratio $(awk -v a="$(cat "$tmp/game.rss")" -v b="$(cat "$tmp/floor.rss")" 'BEGIN { printf "%.2f", a / b }'))"

# The reference: the menu's background and board as rsvg-convert draws them at the sizes and
# places the game draws them (the board is 360 x 270 units at 60, 65; a unit is 8 x 6.75 px).
art="$here/../../assets/art/images"
rsvg-convert -w 3840 -h 2160 "$art/mainBg.svg" -o "$tmp/bg.png"
rsvg-convert -w 2880 -h 1822 "$art/board.svg" -o "$tmp/board.png"
convert "$tmp/bg.png" "$tmp/board.png" -geometry +480+439 -composite "$tmp/reference.png"
# Fine detail: the mean squared difference between neighbouring pixels (grey), which a blur
# lowers and a crisp edge raises.
detail() {  # png WxH+X+Y
    convert "$1" -crop "$2" +repage -colorspace gray -depth 8 gray:- | python3 -c '
import sys
w = int(sys.argv[1]); d = sys.stdin.buffer.read(); h = len(d) // w; e = 0
for y in range(h - 1):
    r, n = d[y * w:(y + 1) * w], d[(y + 1) * w:(y + 2) * w]
    e += sum((r[x + 1] - r[x]) ** 2 + (n[x] - r[x]) ** 2 for x in range(w - 1))
print("%.2f" % (e / ((w - 1) * (h - 1))))' "${2%%x*}"
}
for region in "sun 340x340+130+90" "board-corner 320x320+400+360"; do
    set -- $region
    ref=$(detail "$tmp/reference.png" "$2") got=$(detail "$tmp/game.png" "$2")
    line="detail of the $1 ($2): game $got, rsvg-convert $ref (ratio $(awk -v a="$got" -v b="$ref" 'BEGIN { printf "%.2f", a / b }'))"
    [[ -n $old ]] && line+=", old build $(detail "$tmp/old.png" "$2")"
    echo "$line"
    convert "$tmp/game.png" -crop "$2" +repage "${BIG_SCREEN_CROPS:-$tmp}/game-$1.png"
    convert "$tmp/reference.png" -crop "$2" +repage "${BIG_SCREEN_CROPS:-$tmp}/rsvg-$1.png"
    [[ -n $old ]] && convert "$tmp/old.png" -crop "$2" +repage "${BIG_SCREEN_CROPS:-$tmp}/old-$1.png"
done
