#!/usr/bin/env bash
# Memory and open files after a resize storm, against a fresh start: the game on its menu and the
# floor program (which draws again at each new size), side by side in one X server (Xvfb at
# 7680 x 4320), each window resized at random between 1 x 1 and 7680 x 4320 for the whole storm
# (taking turns), then set back to 960 x 640 and left alone until it settles. Resident memory
# and open descriptors are read from /proc at the fresh start (960 x 640, settled) and after,
# and the CPU each program used during the storm.
#   tools/bench/resize_storm.sh BUILD_DIR [SECONDS (300)] [OLD_BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
in_xvfb 7680x4320 "$0" "$@"
build=$(cd "${1:?usage: resize_storm.sh BUILD_DIR [SECONDS] [OLD_BUILD_DIR]}" && pwd)
seconds=${2:-300}
old=${3:+$(cd "$3" && pwd)}
tmp=$(mktemp -d)
trap 'kill ${pids[*]} 2>/dev/null || true; rm -rf "$tmp"' EXIT
export SDL_AUDIODRIVER=dummy
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
fds() { ls "/proc/$1/fd" | wc -l; }
# CPU seconds the process has used, every thread of it (the art's rasteriser included).
cpu_s() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.1f", ($14 + $15) / hz }' "/proc/$1/stat"; }

names=() pids=() wids=()
launch() {  # name command...
    local name=$1
    shift
    "$@" > /dev/null 2> "$tmp/$name.err" &
    pids+=($!)
    names+=("$name")
    wids+=("$(timeout 20 xdotool search --sync --onlyvisible --pid "$!" | head -1)")
}
XDG_DATA_HOME="$tmp/data" launch game "$build/quorvel"
launch floor "$build/quorvel_floor" "$build/resources" --texts 5 --report-resize 1
[[ -n $old ]] && XDG_DATA_HOME="$tmp/data-old" launch old "$old/quorvel"
settle() {
    for w in "${wids[@]}"; do xdotool windowsize "$w" 960 640; done
    sleep 8
}
settle
declare -A fresh_rss fresh_fds cpu_before cpu_storm
for i in "${!names[@]}"; do
    fresh_rss[${names[i]}]=$(rss_kb "${pids[i]}")
    fresh_fds[${names[i]}]=$(fds "${pids[i]}")
    cpu_before[${names[i]}]=$(cpu_s "${pids[i]}")
done

end=$((SECONDS + seconds)) resizes=0
RANDOM=26
while ((SECONDS < end)); do
    for w in "${wids[@]}"; do
        # Small sizes as often as big ones: every other size is under 960 x 640.
        if ((RANDOM % 2)); then
            xdotool windowsize "$w" $((1 + RANDOM % 960)) $((1 + RANDOM % 640))
        else
            xdotool windowsize "$w" $((1 + RANDOM * 7680 / 32768)) $((1 + RANDOM * 4320 / 32768))
        fi
    done
    resizes=$((resizes + 1))
    sleep 0.05
done
peak_note=""
for i in "${!names[@]}"; do
    cpu_storm[${names[i]}]=$(awk -v a="$(cpu_s "${pids[i]}")" -v b="${cpu_before[${names[i]}]}" \
        'BEGIN { printf "%.1f", a - b }')
    peak_note+="${names[i]} peak $(awk '/^VmHWM/ { print $2 }' "/proc/${pids[i]}/status") KB; "
done
settle
echo "windows: ${names[*]} = ${wids[*]}" >&2
echo "resize storm: $seconds s, $resizes resizes of each window; $peak_note"
printf '%-6s %12s %12s %7s %10s %10s %12s\n' program "fresh KB" "after KB" ratio "fresh fds" \
    "after fds" "storm CPU s"
for i in "${!names[@]}"; do
    n=${names[i]} after=$(rss_kb "${pids[i]}")
    printf '%-6s %12s %12s %7s %10s %10s %12s\n' "$n" "${fresh_rss[$n]}" "$after" \
        "$(awk -v a="$after" -v b="${fresh_rss[$n]}" 'BEGIN { printf "%.2f", a / b }')" \
        "${fresh_fds[$n]}" "$(fds "${pids[i]}")" "${cpu_storm[$n]}"
done
