# Shared by the whole-program benchmarks: a private X server, the game started in it, and the
# CPU a process has used. Source it; then call in_xvfb first.

# Run the calling script again inside Xvfb with the given screen (WxH), unless it already is.
in_xvfb() {  # screen script args...
    local screen=$1
    shift
    if [[ -z "${QV_BENCH_INSIDE_XVFB:-}" ]]; then
        QV_BENCH_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 ${screen}x24" bash "$@"
    fi
}

# Start the game of a build with a fresh save; sets game_pid and game_wid.
start_game() {  # build_dir data_dir
    XDG_DATA_HOME="$2" SDL_AUDIODRIVER=dummy "$1/quorvel" > /dev/null 2>&1 &
    game_pid=$!
    game_wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -1)
}

stop_game() {
    kill "$game_pid"
    wait "$game_pid" 2>/dev/null || true
}

# Clock ticks of user and system time a process has used.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The percentage of one core a process used over the next 10 s.
idle() {  # pid
    local a b
    a=$(ticks "$1")
    sleep 10
    b=$(ticks "$1")
    awk -v a="$a" -v b="$b" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", (b - a) / hz / 10 * 100 }'
}

# A click at content coordinates in the game's window, drawn at twice the content size.
click() { xdotool mousemove --window "$game_wid" $(($1 * 2)) $(($2 * 2)) click 1; sleep 0.4; }

# The floor program with the puzzle screen's counts, untouched (it wakes every 33 ms and draws
# nothing): its idle figure.
floor_idle() {  # build_dir
    local fpid
    "$1/quorvel_floor" "$1/resources" --lines 20 --circles 18 > /dev/null 2>&1 &
    fpid=$!
    sleep 1.5
    idle "$fpid"
    kill "$fpid"
    wait "$fpid" 2>/dev/null || true
}
