#!/usr/bin/env bash
# Start-up to the first frame in each shipped language, beside two floor programs in the same
# run (median of 5 starts each, under Xvfb): reading and using a catalogue must not slow the
# start. The first floor is the minimal program of the other start-up figures; the second is
# the same program drawing the menu's own words in that language with the fonts the game draws
# them with (Arabic's own face, shaped right to left, for Arabic) at the same sizes, as a plain
# SDL_ttf program would.
#   tools/bench/languages.sh BUILD_DIR     (STARTS=N for N starts of each instead of 5)
set -euo pipefail
build=$(cd "${1:?usage: languages.sh BUILD_DIR}" && pwd)
if [[ -z "${LB_INSIDE_XVFB:-}" ]]; then
    LB_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
starts=${STARTS:-5}
game="$build/quorvel" floor="$build/quorvel_floor" res="$build/resources"
po="$(cd "$(dirname "$0")/../../po" && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_AUDIODRIVER=dummy
first_frame() {  # command... ; prints ms
    "$@" 2>&1 | sed -n 's/^first frame at \([0-9.]*\) ms$/\1/p' | head -1
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# A message's text in a language (a one-line entry of po/LANG.po), the source text in English.
say() {
    [[ $1 == en ]] && { printf '%s' "$2"; return; }
    awk -v id="msgid \"$2\"" '$0 == id { getline; sub(/^msgstr "/, ""); sub(/"$/, ""); print; exit }' \
        "$po/$1.po"
}
# The words of the menu at 960 x 640: its title and guest note in the regular face, its
# buttons in the bold one.
words() {
    local regular=fonts/LiberationSans-Regular.ttf bold=fonts/LiberationSans-Bold.ttf rtl=0
    if [[ $1 == ar ]]; then
        regular=fonts/NotoSansArabic-Regular.ttf bold=fonts/NotoSansArabic-Bold.ttf rtl=1
    fi
    printf '%s\0' --rtl "$rtl" --words "$regular 28 $(say "$1" Menu)"
    for b in Play Settings LeaderBoard; do printf '%s\0' --words "$bold 28 $(say "$1" "$b")"; done
    printf '%s\0' --words "$regular 24 $(say "$1" 'Guest: scores are not kept')"
}
printf '| language | start-up to the first frame (median of %s) | floor, same run | floor with the menu'"'"'s words, same run |\n|---|---|---|---|\n' "$starts"
languages=(en es fr de pt_BR ar)
# Round after round of every language, so that a machine that gets busier during the run slows
# every language alike rather than the last ones.
for ((i = 0; i < starts; i++)); do
    for lang in "${languages[@]}"; do
        mapfile -d '' lines < <(words "$lang")
        rm -rf "$tmp/data"
        # (env: the locale need not be installed; the game reads the name alone)
        first_frame env XDG_DATA_HOME="$tmp/data" LANGUAGE= LC_ALL="$lang.UTF-8" \
            "$game" --report-first-frame --quit-after 600 >> "$tmp/game-$lang"
        first_frame "$floor" "$res" --quit-after 600 >> "$tmp/floor-$lang"
        first_frame "$floor" "$res" --quit-after 600 "${lines[@]}" >> "$tmp/words-$lang"
    done
done
for lang in "${languages[@]}"; do
    printf '| %s | %s ms | %s ms | %s ms |\n' "$lang" "$(median < "$tmp/game-$lang")" \
        "$(median < "$tmp/floor-$lang")" "$(median < "$tmp/words-$lang")"
done
