#!/usr/bin/env bash
# The translations' catalogues, with GNU gettext's own tools.
#   tools/po/po.sh pot      extract every text a person reads into po/quorvel.pot
#   tools/po/po.sh update   the same, then merge it into every po/LANG.po (msgmerge)
#   tools/po/po.sh check    fail on a message untranslated or fuzzy in any po/LANG.po, checked
#                           against texts freshly extracted from the sources (so a text added to
#                           the code and not yet translated fails too)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
shopt -s nullglob

extract() {  # OUT.pot
    local out=$1 tmp
    tmp=$(mktemp -d)
    # Sorted, so that the catalogue's order does not depend on the file system.
    find app screens puzzle minigames platform store tools/report -name '*.cpp' -o -name '*.h' \
        | LC_ALL=C sort > "$tmp/files"
    xgettext --language=C++ --from-code=UTF-8 --files-from="$tmp/files" \
        --keyword= --keyword=tr --keyword=trc:1c,2 --keyword=trn:1,2 --keyword=N_ \
        --keyword=NC_:1c,2 --add-comments=TRANSLATORS: --sort-by-file --no-wrap \
        --package-name=Quorvel --copyright-holder="the Quorvel developers" \
        -o "$tmp/code.pot"
    # The page's own texts, shown before the game has loaded (tools/web/page_texts.py).
    xgettext --language=JavaScript --from-code=UTF-8 --keyword= --keyword=N_ \
        --add-comments=TRANSLATORS: --no-wrap -o "$tmp/page.pot" assets/web/page.js
    python3 tools/po/text_pot.py paragraphs assets/text/instructions.txt instructions > "$tmp/text.pot"
    python3 tools/po/text_pot.py labels assets/puzzles/kinds.txt "puzzle kind" > "$tmp/kinds.pot"
    # The desktop entry and the AppStream data, merged back by msgfmt --desktop and --xml.
    xgettext --from-code=UTF-8 --no-wrap -o "$tmp/desktop.pot" \
        assets/desktop/org.quorvel.Quorvel.desktop assets/desktop/org.quorvel.Quorvel.metainfo.xml
    # xgettext writes nothing where the sources hold no text to translate.
    local parts=("$tmp/page.pot" "$tmp/text.pot" "$tmp/kinds.pot" "$tmp/desktop.pot")
    [[ -e $tmp/code.pot ]] && parts=("$tmp/code.pot" "${parts[@]}")
    msgcat --use-first --no-wrap -o "$tmp/all.pot" "${parts[@]}"
    # xgettext leaves the charset for the translator to set: ours is UTF-8 throughout.
    sed 's/charset=CHARSET/charset=UTF-8/' "$tmp/all.pot" > "$out"
    rm -rf "$tmp"
}

case ${1:-} in
pot)
    extract po/quorvel.pot
    echo "po/quorvel.pot: $(grep -c '^msgid ' po/quorvel.pot) messages (with the header)"
    ;;
update)
    extract po/quorvel.pot
    for po in po/*.po; do
        msgmerge --quiet --update --backup=none --no-wrap "$po" po/quorvel.pot
        echo "$po: $(msgfmt --check --statistics -o /dev/null "$po" 2>&1)"
    done
    ;;
check)
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    extract "$tmp/fresh.pot"
    status=0
    for po in po/*.po; do
        msgmerge --quiet --no-wrap -o "$tmp/merged.po" "$po" "$tmp/fresh.pot"
        stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$tmp/merged.po" 2>&1) || {
            echo "$po: $stats"
            status=1
            continue
        }
        if [[ $stats == *fuzzy* || $stats == *untranslated* ]]; then
            echo "$po: $stats (run make update-po and translate what it marks)"
            status=1
        else
            echo "$po: $stats"
        fi
    done
    exit $status
    ;;
*)
    sed -n '2,8p' "$0"
    exit 2
    ;;
esac
