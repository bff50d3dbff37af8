#!/usr/bin/env bash
# Makes speech.mp3, the short spoken reply the fake text-to-speech route
# returns: espeak-ng speaks a word, lame encodes it as 32 kbit/s mono MPEG.
# Needs espeak-ng and lame (Debian packages); the result is committed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
espeak-ng -v en-us -s 170 -w "$tmp/speech.wav" "Done."
lame --quiet -m m -b 32 --resample 22.05 --noreplaygain -t "$tmp/speech.wav" "$here/speech.mp3"
