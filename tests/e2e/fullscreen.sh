#!/usr/bin/env bash
# F11 under Xvfb, with a window manager (openbox) and without one (a kiosk): full screen fills
# the whole screen with the picture, and a second F11 gives the window back as it was.
#   fullscreen.sh QUORVEL_BINARY OUT_DIR
set -uo pipefail
game=$1 out=$2
if [[ -z "${FS_INSIDE_XVFB:-}" ]]; then
    rm -rf "$out" && mkdir -p "$out"
    for wm in none openbox; do
        FS_INSIDE_XVFB=1 FS_WM=$wm xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@" || exit 1
    done
    echo "full screen fills the screen and F11 restores the window, with and without a window manager"
    exit 0
fi
export XDG_DATA_HOME="$out/data-$FS_WM" SDL_AUDIODRIVER=dummy
wmpid=""
if [[ $FS_WM == openbox ]]; then
    openbox >/dev/null 2>&1 &
    wmpid=$!
    for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
    # openbox announces itself a moment before it handles map requests; a window mapped in
    # between waits for ever inside SDL's window creation (seen on a busy machine).
    sleep 1
fi
pid=""
finish() { kill "$pid" 2>/dev/null; [[ -n $wmpid ]] && kill "$wmpid" 2>/dev/null; }
fail() {
    echo "FULLSCREEN ($FS_WM) FAILED: $*"
    import -window root "$out/failure-$FS_WM.png" 2>/dev/null
    finish
    exit 1
}
# Should the window manager still have been starting, a second launch finds it ready.
for attempt in 1 2 3; do
    "$game" >"$out/console-$FS_WM.log" 2>&1 &
    pid=$!
    wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -1) && break
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
done
[[ -n $wid ]] || fail "no window"
sleep 0.7
geometry() { xdotool getwindowgeometry "$wid" | awk '/Geometry/ { print $2 }'; }
# The picture's corners: dark only where the game drew nothing.
corner_lit() {  # x y
    local v
    v=$(convert "$out/$FS_WM-full.png" -crop "1x1+$1+$2" -format '%[fx:int(255*(r+g+b)/3)]' info:)
    [[ $v -gt 40 ]]
}
before=$(geometry)
xdotool windowfocus "$wid" 2>/dev/null
xdotool key --window "$wid" F11
for _ in $(seq 100); do [[ $(geometry) == 1280x800 ]] && break; sleep 0.1; done
sleep 1
[[ $(geometry) == 1280x800 ]] || fail "full screen is $(geometry), not 1280x800"
import -window root "$out/$FS_WM-full.png"
for c in "2 2" "1277 2" "2 797" "1277 797"; do
    corner_lit $c || fail "the picture does not reach the corner at $c"
done
xdotool key --window "$wid" F11
for _ in $(seq 100); do [[ $(geometry) == "$before" ]] && break; sleep 0.1; done
[[ $(geometry) == "$before" ]] || fail "the window came back as $(geometry), not $before"
import -window root "$out/$FS_WM-back.png"
finish
exit 0
