#!/usr/bin/env bash
# The browser build's resources from the desktop build's: the same files, with the sounds as
# Ogg Vorbis (a tenth of the download) and without the 11 MB colour emoji font (names with
# emoji fall back to DejaVu's pictures there) or Arabic's own face, 220 kB of the first
# download (DejaVu draws Arabic there, joined as well). OUT.stamp changes whenever OUT does.
#   resources.sh DESKTOP_RESOURCES OUT
set -euo pipefail
from=$(cd "${1:?usage: resources.sh DESKTOP_RESOURCES OUT}" && pwd)
out=${2:?usage: resources.sh DESKTOP_RESOURCES OUT}
mkdir -p "$out"
changed=0
[[ -e $out.stamp ]] || changed=1
skipped() {
    case $1 in
        fonts/NotoColorEmoji.ttf | fonts/fonts-noto-color-emoji.copyright) return 0 ;;
        fonts/NotoSansArabic-*.ttf | fonts/fonts-noto-core.copyright) return 0 ;;
    esac
    return 1
}
while IFS= read -r -d '' f; do
    rel=${f#"$from"/}
    skipped "$rel" && continue
    case $rel in
        sounds/*.wav) target=$out/${rel%.wav}.ogg ;;
        *) target=$out/$rel ;;
    esac
    [[ -e $target && ! $f -nt $target ]] && continue
    mkdir -p "$(dirname "$target")"
    if [[ $rel == sounds/*.wav ]]; then
        sox "$f" -C 3 "$target"
    else
        cp "$f" "$target"
    fi
    changed=1
done < <(find "$from" -type f -print0)
# Files the desktop build no longer makes (or that are left out) go here too.
while IFS= read -r -d '' t; do
    rel=${t#"$out"/}
    src=$from/$rel
    [[ $rel == sounds/*.ogg ]] && src=$from/${rel%.ogg}.wav
    [[ -e $src ]] && ! skipped "$rel" || { rm -f "$t"; changed=1; }
done < <(find "$out" -type f -print0)
[[ $changed == 0 ]] || touch "$out.stamp"
