#!/usr/bin/env bash
# Makes Orvel's sound cues from plain tones with sox, so every sound is the
# project's own. The generated WAV files are committed; run this only to
# change a sound:  resources/sounds/make-sounds.sh
#
# Each note is a sine with a quiet octave above it (warmth), a 4 ms attack and
# a decay to silence; cues are notes played one after another or together.
# 44.1 kHz, mono, 16-bit; no dither and a fixed seed, so the output is the same
# on every run.
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

SOX=(sox -R -D -V1)
FORMAT=(-r 44100 -c 1 -b 16)

# note OUT FREQ SECONDS VOLUME: one decaying note.
note() {
  local out=$1 freq=$2 len=$3 vol=$4
  local octave
  octave=$(awk "BEGIN { print $freq * 2 }")
  "${SOX[@]}" -n "${FORMAT[@]}" "$work/a.wav" synth "$len" sine "$freq"
  "${SOX[@]}" -n "${FORMAT[@]}" "$work/b.wav" synth "$len" sine "$octave" vol 0.18
  "${SOX[@]}" -m "$work/a.wav" "$work/b.wav" "${FORMAT[@]}" "$out" \
    fade q 0.004 "$len" "$(awk "BEGIN { print $len * 0.85 }")" vol "$vol"
}

# sweep OUT FROM TO SECONDS VOLUME: one gliding tone.
sweep() {
  local out=$1 from=$2 to=$3 len=$4 vol=$5
  "${SOX[@]}" -n "${FORMAT[@]}" "$out" synth "$len" sine "$from:$to" \
    fade h 0.01 "$len" "$(awk "BEGIN { print $len * 0.6 }")" vol "$vol"
}

# sequence OUT VOLUME NOTE... : NOTE is FREQ/SECONDS; the notes follow each other.
sequence() {
  local out=$1 vol=$2; shift 2
  local parts=() i=0 item
  for item in "$@"; do
    note "$work/n$i.wav" "${item%/*}" "${item#*/}" "$vol"
    parts+=("$work/n$i.wav"); i=$((i + 1))
  done
  "${SOX[@]}" "${parts[@]}" "$out"
}

# chord OUT SECONDS VOLUME FREQ... : the notes together, each entering 30 ms
# after the one before (a soft strum).
chord() {
  local out=$1 len=$2 vol=$3; shift 3
  local parts=() i=0 freq
  for freq in "$@"; do
    note "$work/c$i.wav" "$freq" "$len" 1
    "${SOX[@]}" "$work/c$i.wav" "$work/d$i.wav" pad "$(awk "BEGIN { print $i * 0.03 }")" 0
    parts+=("$work/d$i.wav"); i=$((i + 1))
  done
  if [ ${#parts[@]} -eq 1 ]; then cp "${parts[0]}" "$work/mix.wav"
  else "${SOX[@]}" -m "${parts[@]}" "$work/mix.wav"; fi
  "${SOX[@]}" "$work/mix.wav" "$out" vol "$vol"
}

# level FILE DB: peak-normalise a finished cue to DB dBFS, so loudness does not
# depend on how many notes were mixed.
level() {
  "${SOX[@]}" "$1" "$work/level.wav" gain -n "$2"
  mv "$work/level.wav" "$1"
}

# Push-to-talk: a short high tick down, a lower one up.
note ptt_start.wav 1318.5 0.05 0.45
note ptt_stop.wav 987.8 0.05 0.40

sequence tf_start.wav 0.45 659.3/0.06 987.8/0.09          # E5 -> B5, rising
sequence tf_stop.wav 0.45 987.8/0.06 659.3/0.09           # B5 -> E5, falling
sequence tf_mode.wav 0.40 1046.5/0.05 1318.5/0.05 1568.0/0.08  # C6 E6 G6
sequence tf_error.wav 0.55 233.1/0.09 220.0/0.16          # low, flat second
chord tf_success.wav 0.45 0.30 523.3 659.3 784.0 1046.5   # C major, strummed
sequence tf_fail.wav 0.50 392.0/0.12 311.1/0.12 261.6/0.22  # G4 Eb4 C4
sweep tf_minimize.wav 880 440 0.14 0.40                   # gliding down
sweep tf_restore.wav 440 880 0.14 0.40                    # gliding up
note tf_close.wav 587.3 0.08 0.40                         # one soft D5
chord tf_launch.wav 0.60 0.28 392.0 587.3 784.0 1174.7    # open G, strummed

for f in ptt_start.wav ptt_stop.wav; do level "$f" -14; done
for f in tf_*.wav; do level "$f" -9; done
