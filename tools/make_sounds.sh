#!/usr/bin/env bash
# Makes the spoken callouts: make_sounds.sh OUTDIR (the folder the gauges'
# "sound\..." paths point into, art/sound in the source tree).
# 16-bit PCM mono wave files, the same bytes on every run: espeak-ng speaks
# deterministically, and sox is told not to dither.
set -euo pipefail

out_dir=${1:?usage: make_sounds.sh OUTDIR}
for tool in espeak-ng sox; do
    command -v "$tool" >/dev/null || { echo "make_sounds.sh: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$out_dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file name and the words spoken
callouts=(
    "rw30280knots.wav|eighty knots"
    "rw302v1.wav|vee one"
    "rw302vr.wav|rotate"
    "rw302onetogo.wav|one to go"
)

for entry in "${callouts[@]}"; do
    name=${entry%%|*}
    words=${entry#*|}
    espeak-ng -v en-us -s 160 -p 40 -a 160 -w "$work/voice.wav" "$words"
    # Level to just under full scale, a short lead-in and tail, 22.05 kHz.
    sox -D -V1 "$work/voice.wav" -r 22050 -c 1 -b 16 -e signed-integer "$work/$name" \
        norm -1 pad 0.05 0.15
    mv "$work/$name" "$out_dir/$name"
done
