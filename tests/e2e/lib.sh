# What the end-to-end scripts share: the game in its own X server (Xvfb), with its own data
# folder and no sound card, and the helpers that look at it.
# Sourced by a script run as SCRIPT QUORVEL_BINARY RESOURCE_DIR OUT_DIR, before anything else.
game=$1 res=$2 out=$3
if [[ -z "${E2E_INSIDE_XVFB:-}" ]]; then
    rm -rf "$out" && mkdir -p "$out"
    E2E_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
export XDG_DATA_HOME="$out/data" SDL_AUDIODRIVER=dummy
db="$XDG_DATA_HOME/quorvel/dottodot.sqlite"
pid="" wid="" step=0

fail() {
    echo "E2E FAILED: $*"
    [[ -n "$wid" ]] && import -window root "$out/failure.png" 2>/dev/null
    echo "--- console ---"; cat "$out"/console*.log 2>/dev/null
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
    exit 1
}
shot() {
    step=$((step + 1))
    import -window root "$out/$(printf %02d $step)-$1.png"
}
sql() { sqlite3 "$db" "$1" 2>/dev/null; }
# Wait up to 15 s for a query to give the expected value (a loaded machine may lag).
wait_sql() {
    local i
    for ((i = 0; i < 75; i++)); do
        [[ $(sql "$1") == "$2" ]] && return 0
        sleep 0.2
    done
    return 1
}
