#!/usr/bin/env bash
# Start-up to the first frame in each shipped language, beside the minimal floor program in
# the same run (median of 5 starts each, under Xvfb): reading and using a catalogue must not
# slow the start.
#   tools/bench/languages.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: languages.sh BUILD_DIR}" && pwd)
if [[ -z "${LB_INSIDE_XVFB:-}" ]]; then
    LB_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
game="$build/quorvel" floor="$build/quorvel_floor" res="$build/resources"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_AUDIODRIVER=dummy
first_frame() {  # command... ; prints ms
    "$@" 2>&1 | sed -n 's/^first frame at \([0-9.]*\) ms$/\1/p' | head -1
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
printf '| language | start-up to the first frame (median of 5) | floor, same run |\n|---|---|---|\n'
for lang in en es fr de pt_BR ar; do
    : > "$tmp/game" && : > "$tmp/floor"
    for i in 1 2 3 4 5; do
        rm -rf "$tmp/data"
        # (env: the locale need not be installed; the game reads the name alone)
        first_frame env XDG_DATA_HOME="$tmp/data" LANGUAGE= LC_ALL="$lang.UTF-8" \
            "$game" --report-first-frame --quit-after 600 >> "$tmp/game"
        first_frame "$floor" "$res" --quit-after 600 >> "$tmp/floor"
    done
    printf '| %s | %s ms | %s ms |\n' "$lang" "$(median < "$tmp/game")" "$(median < "$tmp/floor")"
done
