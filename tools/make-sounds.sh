#!/usr/bin/env bash
# Makes every sound clip of the game with sox and writes them to assets/sounds/.
# Effects are short mono WAVs; the background music is an Ogg Vorbis loop.
# Loops start and end on silence (effects) or are crossfaded into their own start (music), so
# they repeat without a click. Run from anywhere; needs only sox (with its Ogg Vorbis format).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/assets/sounds"
work="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$out"

rate=22050
fx() { sox -q -n -r "$rate" -c 1 -b 16 "$@"; }
# Loudest peak at -1 dBFS.
norm() { sox -q "$1" "$2" gain -n -1; }

# --- button click: a short soft tick -----------------------------------------------------------
fx "$work/click.wav" synth 0.05 sine 1400 sine 2800 remix 1v0.8 2v0.2 fade q 0.002 0.05 0.045
norm "$work/click.wav" "$out/click.wav"

# --- drawing loop: two pen strokes a second, each a soft band of noise --------------------------
for i in 1 2; do
    fx "$work/stroke$i.wav" synth 0.5 pinknoise sinc 1800-5200 tremolo 23 35 \
        fade h 0.06 0.5 0.14 gain -6
done
sox -q "$work/stroke1.wav" "$work/stroke2.wav" "$work/draw.wav"
norm "$work/draw.wav" "$out/draw_loop.wav"

# --- erasing loop: three lower rubbing strokes a second ------------------------------------------
for i in 1 2 3; do
    fx "$work/rub$i.wav" synth 0.3333 brownnoise sinc 250-1600 tremolo 31 50 \
        fade h 0.05 0.3333 0.1 gain -6
done
sox -q "$work/rub1.wav" "$work/rub2.wav" "$work/rub3.wav" "$work/erase.wav"
norm "$work/erase.wav" "$out/erase_loop.wav"

# --- success: three rising bell notes (C6, E6, G6) ------------------------------------------------
bell() {  # file frequency length
    fx "$1" synth "$3" sine "$2" sine "$(echo "$2 * 2.01" | bc -l)" remix - \
        fade q 0.005 "$3" "$(echo "$3 - 0.01" | bc -l)"
}
sox_chime=()
i=0
for f in 1046.50 1318.51 1567.98; do
    bell "$work/note$i.wav" "$f" 0.6
    sox -q "$work/note$i.wav" "$work/chime$i.wav" pad "$(echo "$i * 0.13" | bc -l)" 0
    sox_chime+=("$work/chime$i.wav")
    i=$((i + 1))
done
sox -q -m "${sox_chime[@]}" "$work/success.wav"
norm "$work/success.wav" "$out/success.wav"

# --- lamp gained: one bright ding ------------------------------------------------------------------
bell "$work/ding.wav" 1760 0.45
norm "$work/ding.wav" "$out/lamp.wav"

# --- not this: two soft falling notes, muffled, for an attempt the level does not take --------
for n in "0 392.00" "1 311.13"; do
    read -r i f <<<"$n"
    fx "$work/no$i.wav" synth 0.16 triangle "$f" sine "$(echo "$f / 2" | bc -l)" remix 1v0.7 2v0.5 \
        lowpass 1400 fade q 0.004 0.16 0.13
    sox -q "$work/no$i.wav" "$work/nop$i.wav" pad "$(echo "$i * 0.11" | bc -l)" 0
done
sox -q -m "$work/nop0.wav" "$work/nop1.wav" "$work/not_this.wav"
# Softer than the chime: a wrong try is told, not scolded.
sox -q "$work/not_this.wav" "$out/not_this.wav" gain -n -6

# --- wheel spin: a ratchet that slows down -----------------------------------------------------------
fx "$work/tick.wav" synth 0.018 square 900 fade q 0.001 0.018 0.015 gain -8
ticks=()
t=0
gap=0.045
for i in $(seq 1 16); do
    sox -q "$work/tick.wav" "$work/t$i.wav" pad "$t" 0
    ticks+=("$work/t$i.wav")
    t=$(echo "$t + $gap" | bc -l)
    gap=$(echo "$gap * 1.09" | bc -l)
done
sox -q -m "${ticks[@]}" "$work/wheel.wav"
norm "$work/wheel.wav" "$out/wheel.wav"

# --- background music: C - Am - F - G, twice, soft pads with plucked arpeggios --------------------
mrate=32000
chord_len=4       # seconds per chord
loop_len=32       # eight chords
tail=2            # seconds rendered past the loop (the last chord ringing), crossfaded into its start
mus() { sox -q -n -r "$mrate" -c 1 -b 16 "$@"; }
chords=("130.81 164.81 196.00" "110.00 130.81 164.81" "87.31 110.00 130.81" "98.00 123.47 146.83")
# Arpeggio notes (one octave and a bit above each chord), one per beat of 1 s.
arps=("523.25 659.25 783.99 659.25" "440.00 523.25 659.25 523.25"
      "349.23 440.00 523.25 440.00" "392.00 493.88 587.33 493.88")
parts=()
for bar in $(seq 0 7); do
    c=$((bar % 4))
    start=$((bar * chord_len))
    read -r f1 f2 f3 <<<"${chords[$c]}"
    mus "$work/pad$bar.wav" synth $((chord_len + 2)) sine "$f1" sine "$f2" sine "$f3" \
        sine "$(echo "$f1 / 2" | bc -l)" remix - tremolo 0.25 20 fade q 1.2 $((chord_len + 2)) 2.2 \
        gain -14
    sox -q "$work/pad$bar.wav" "$work/padp$bar.wav" pad "$start" 0
    parts+=("$work/padp$bar.wav")
    beat=0
    for n in ${arps[$c]}; do
        # The second pass plays the arpeggio an octave lower on its last two beats for variety.
        if [ "$bar" -ge 4 ] && [ "$beat" -ge 2 ]; then n=$(echo "$n / 2" | bc -l); fi
        mus "$work/p$bar-$beat.wav" synth 1.2 pluck "$n" fade q 0.004 1.2 1.0 gain -10
        sox -q "$work/p$bar-$beat.wav" "$work/pp$bar-$beat.wav" pad "$((start + beat))" 0
        parts+=("$work/pp$bar-$beat.wav")
        beat=$((beat + 1))
    done
done
sox -q -m "${parts[@]}" "$work/music_dry.wav" gain 12
sox -q "$work/music_dry.wav" "$work/music_padded.wav" pad 0 1
sox -q "$work/music_padded.wav" "$work/music_wet.wav" reverb 45 50 80 trim 0 $((loop_len + tail))
# The rendered tail (the last chord ringing out and the reverb) fades over the loop's start.
sox -q "$work/music_wet.wav" "$work/head.wav" trim 0 "$tail" fade t "$tail" 0 0
sox -q "$work/music_wet.wav" "$work/tailpart.wav" trim "$loop_len" "$tail" fade t 0 "$tail" "$tail"
sox -q -m -v 1 "$work/head.wav" -v 1 "$work/tailpart.wav" "$work/joined.wav"
sox -q "$work/music_wet.wav" "$work/body.wav" trim "$tail" $((loop_len - tail))
sox -q "$work/joined.wav" "$work/body.wav" "$work/music.wav" gain -n -1
sox -q "$work/music.wav" -C 4 "$out/music.ogg"

for f in "$out"/*; do
    printf '%-16s %6.2f s  peak %s dBFS  %6d bytes\n' "$(basename "$f")" \
        "$(soxi -D "$f")" \
        "$(sox "$f" -n stats 2>&1 | awk '/Pk lev dB/ {print $4}')" \
        "$(stat -c %s "$f")"
done
