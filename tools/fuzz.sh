#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a short run from its seed corpus.
#   tools/fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-20}
mkdir -p "$build"
build=$(cd "$build" && pwd)
cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "$(nproc)"
for t in puzzle_set:puzzle wrap:wrap catalogue:catalogue; do
    target=${t%%:*} corpus=${t##*:}
    work="$build/corpus-$corpus"
    mkdir -p "$work"
    cp -n "$root/tests/fuzz/corpus/$corpus"/* "$work"/ 2>/dev/null || true
    echo "fuzzing $target for ${seconds}s"
    (cd "$build" && "./fuzz_$target" -max_total_time="$seconds" "$work" > "fuzz_$target.log" 2>&1) || {
        tail -n 30 "$build/fuzz_$target.log"
        echo "fuzz: 0 passed, 1 failed"
        exit 1
    }
    tail -n 1 "$build/fuzz_$target.log"
done
echo "fuzz: 3 passed, 0 failed"
