#!/usr/bin/env bash
# Installs into a scratch prefix, validates the desktop entry and the AppStream data, and starts
# the installed game from an unrelated working directory.
#   package_test.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch/cwd"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" > "$scratch/install.log"
for f in bin/quorvel bin/quorvel-report share/quorvel/dottodot.sqlite share/quorvel/images/mainBg.png \
         share/icons/hicolor/48x48/apps/org.quorvel.Quorvel.png share/icons/hicolor/scalable/apps/org.quorvel.Quorvel.svg \
         share/applications/org.quorvel.Quorvel.desktop share/metainfo/org.quorvel.Quorvel.metainfo.xml; do
    [[ -f "$prefix/$f" ]] || { echo "not installed: $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/org.quorvel.Quorvel.desktop"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/org.quorvel.Quorvel.metainfo.xml" > "$scratch/appstream.log" ||
    { cat "$scratch/appstream.log"; exit 1; }
# The installed binary looks next to itself (../share/quorvel), never in the build folder.
out=$(cd "$scratch/cwd" && XDG_DATA_HOME="$scratch/data" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
      "$prefix/bin/quorvel" --quit-after 200 2>&1)
grep -qx "DATABASE COPY DONE." <<< "$out" || { echo "$out"; exit 1; }
if grep -q "missing" <<< "$out"; then echo "$out"; exit 1; fi
# The report tool beside it reads the save the installed game just made.
XDG_DATA_HOME="$scratch/data" "$prefix/bin/quorvel-report" --help | grep -q -- "--player NAME"
sqlite3 "$scratch/data/quorvel/dottodot.sqlite" "INSERT INTO player VALUES ('Ann', '0')"
XDG_DATA_HOME="$scratch/data" "$prefix/bin/quorvel-report" --player Ann --csv "$scratch/ann.csv"
head -1 "$scratch/ann.csv" | grep -q $'^\xEF\xBB\xBFplayer,kind,puzzle,started'  # after the byte-order mark
# And prints worksheets from the puzzles installed beside it.
(cd "$scratch/cwd" && "$prefix/bin/quorvel-report" --worksheets --kind "FIRST 3x3" --puzzles 1-2 --pdf "$scratch/w.pdf")
pdfinfo "$scratch/w.pdf" | grep -q "^Pages: *3$"
echo "package: 1 passed, 0 failed"
