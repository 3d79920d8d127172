#!/bin/sh
# Writes resources/benchmark-5s.wav: the recording calibration times the engine on. Synthetic
# English speech (espeak-ng), converted to what the engine reads (16 kHz, mono, 16-bit PCM) and
# padded or cut to exactly five seconds, since the real-time factor divides by 5.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/resources/benchmark-5s.wav"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -v en-us -s 165 -w "$tmp/speech.wav" \
  "Please send the quarterly report to the whole team before Friday morning."
sox "$tmp/speech.wav" -r 16000 -c 1 -b 16 -e signed-integer "$out" pad 0 5 trim 0 5
soxi -D "$out"
