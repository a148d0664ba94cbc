#!/usr/bin/env bash
# Synthesises the game's sounds with sox: OUT_DIR/win.wav, background.wav, cage.wav.
set -euo pipefail
out=${1:?usage: make_sounds.sh OUT_DIR}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

note() {  # file frequency seconds
    sox -n -r 44100 -c 1 "$1" synth "$3" pluck "$2" fade q 0.005 "$3" 0.08 gain -6
}

# Win: a bright rising arpeggio (C E G C) with a sparkle, about 1.2 s.
note "$tmp/w1.wav" 523.25 0.16
note "$tmp/w2.wav" 659.25 0.16
note "$tmp/w3.wav" 783.99 0.16
note "$tmp/w4.wav" 1046.5 0.7
sox "$tmp/w1.wav" "$tmp/w2.wav" "$tmp/w3.wav" "$tmp/w4.wav" "$tmp/wa.wav"
sox -n -r 44100 -c 1 "$tmp/ws.wav" synth 0.9 sine 2093 sine 2637 fade q 0.01 0.9 0.5 gain -22
sox -m "$tmp/wa.wav" "$tmp/ws.wav" -c 2 "$out/win.wav" gain -n -3

# Background: a gentle 8-second loop of soft notes over a quiet pad. Every note fades in and
# out inside the loop, so it repeats without a click.
i=0
for f in 392 440 523.25 440 392 329.63 392 440 ; do
    sox -n -r 44100 -c 1 "$tmp/b$i.wav" synth 1 sine "$f" sine "$(awk -v f="$f" "BEGIN{print f*2}")" \
        fade h 0.08 1 0.6 gain -14
    i=$((i + 1))
done
sox "$tmp"/b{0..7}.wav "$tmp/melody.wav"
sox -n -r 44100 -c 1 "$tmp/pad.wav" synth 8 sine 196 sine 261.63 tremolo 0.25 40 fade h 0.5 8 0.5 gain -24
sox -m "$tmp/melody.wav" "$tmp/pad.wav" -c 2 "$out/background.wav" gain -n -8

# Cage: a short metallic clink of a latch opening.
sox -n -r 44100 -c 1 "$tmp/c1.wav" synth 0.25 pluck 1568 fade q 0.001 0.25 0.2 gain -4
sox -n -r 44100 -c 1 "$tmp/c2.wav" synth 0.3 pluck 2349 fade q 0.001 0.3 0.25 gain -8
sox "$tmp/c1.wav" "$tmp/c2.wav" -c 2 "$out/cage.wav" gain -n -3
