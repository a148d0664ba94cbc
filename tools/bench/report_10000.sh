#!/usr/bin/env bash
# quorvel-report over a save holding 10,000 plays of one player (or PLAYS of them): the median
# wall time of five runs writing both the PDF and the CSV.
#   tools/bench/report_10000.sh BUILD_DIR [PLAYS] [REPORT_BINARY]
set -euo pipefail
build=$(cd "${1:?usage: report_10000.sh BUILD_DIR [PLAYS] [REPORT_BINARY]}" && pwd)
plays=${2:-10000}
report=${3:-$build/quorvel-report}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$build/resources/dottodot.sqlite" "$tmp/save.sqlite"
sqlite3 "$tmp/save.sqlite" "INSERT INTO player VALUES ('Ann', '0');
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $plays - 1)
INSERT INTO play (player, kind, puzzle, started, ended, seconds, correct_lines, wrong_lines,
                  memory_seconds, outline, result, uid) SELECT 'Ann',
  CASE i % 5 WHEN 0 THEN 'DOT 3x3' WHEN 1 THEN 'DOT 4x4' WHEN 2 THEN 'DOT 5x5'
             WHEN 3 THEN 'BOX 3x3' ELSE 'BOX 4x4' END,
  1 + i % 37, strftime('%Y-%m-%dT%H:%M:%SZ', 1772355600 - (i % 56) * 86400 + i % 3600, 'unixepoch'),
  '', 20 + i % 90, 5 + i % 4, i % 3, CASE WHEN i % 4 = 0 THEN 5 * (1 + i % 3) ELSE 0 END, 1,
  CASE WHEN i % 9 = 0 THEN 'left' ELSE 'completed' END, lower(hex(randomblob(16))) FROM n;"
times=$(for i in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$report" --player Ann --db "$tmp/save.sqlite" --pdf "$tmp/r.pdf" --csv "$tmp/r.csv" --until 2026-03-01
    echo $(( ($(date +%s%N) - start) / 1000000 ))
done | sort -n)
pages=$(pdfinfo "$tmp/r.pdf" | awk '/Pages/ { print $2 }')
echo "quorvel-report over $plays plays (a PDF of $pages pages and the CSV): median $(echo "$times" | sed -n 3p) ms of 5 runs"
