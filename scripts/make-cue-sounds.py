#!/usr/bin/env python3
"""Writes the sixteen sound-cue WAV files into resources/sounds/ (the native player embeds them and
the web interface serves the same bytes). Deterministic: the same script always writes the same
bytes, so the files are generated once and committed. Format: PCM, 2 channels, 48 kHz, 24-bit,
plain 44-byte header. Run: python3 scripts/make-cue-sounds.py [output-folder]"""

import math
import os
import struct
import sys

RATE = 48000

# (set, cue) -> frames; the lengths the interface and the player agree on.
FRAMES = {
    ("electro-neon-switch", "start"): 18960, ("electro-neon-switch", "stop"): 20880,
    ("electro-neon-switch", "success"): 30480, ("electro-neon-switch", "error"): 20880,
    ("bubble-air-pop", "start"): 16320, ("bubble-air-pop", "stop"): 16320,
    ("bubble-air-pop", "success"): 30720, ("bubble-air-pop", "error"): 12480,
    ("water-soft-droplet", "start"): 20160, ("water-soft-droplet", "stop"): 17280,
    ("water-soft-droplet", "success"): 29760, ("water-soft-droplet", "error"): 16320,
    ("drum-warm-conga", "start"): 20160, ("drum-warm-conga", "stop"): 22080,
    ("drum-warm-conga", "success"): 29760, ("drum-warm-conga", "error"): 18240,
}

# Note pitches (Hz) of each cue, played one after another across the cue's length.
MELODY = {
    "start": [1.0, 1.5],
    "stop": [1.5, 1.0],
    "success": [1.0, 1.26, 1.5, 2.0],
    "error": [0.84, 0.71],
}

# Base pitch, voice and loudness of each set.
SETS = {
    "electro-neon-switch": (660.0, "neon", 0.42),
    "bubble-air-pop": (520.0, "bubble", 0.45),
    "water-soft-droplet": (880.0, "droplet", 0.30),
    "drum-warm-conga": (220.0, "conga", 0.55),
}


class Noise:
    """A small linear congruential generator: reproducible noise without the random module."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def voice_sample(voice, pitch, t, length, noise):
    """One sample of a note `t` seconds into a note of `length` seconds."""
    attack = min(1.0, t / 0.004)
    if voice == "neon":
        env = attack * math.exp(-3.5 * t / length)
        phase = 2 * math.pi * pitch * t
        return env * (0.7 * math.sin(phase) + 0.3 * math.copysign(1.0, math.sin(phase)) * 0.5)
    if voice == "bubble":
        env = attack * math.exp(-5.0 * t / length)
        f = pitch * (1.0 + 0.8 * t / length)
        return env * math.sin(2 * math.pi * f * t)
    if voice == "droplet":
        env = attack * math.exp(-6.0 * t / length)
        f = pitch * (1.0 + 1.5 * math.exp(-t / 0.02))
        return env * math.sin(2 * math.pi * f * t)
    # conga: a falling sine body with a short noise slap
    env = attack * math.exp(-4.5 * t / length)
    f = pitch * (1.0 + 0.6 * math.exp(-t / 0.03))
    slap = noise.next() * math.exp(-t / 0.006) * 0.4
    return env * math.sin(2 * math.pi * f * t) + slap


def render(set_name, cue, frames):
    base, voice, gain = SETS[set_name]
    notes = MELODY[cue]
    note_frames = frames // len(notes)
    noise = Noise(len(set_name) * 7919 + len(cue) * 104729)
    out = bytearray()
    for i in range(frames):
        n = min(i // note_frames, len(notes) - 1)
        t = (i - n * note_frames) / RATE
        length = (frames - n * note_frames if n == len(notes) - 1 else note_frames) / RATE
        value = voice_sample(voice, base * notes[n], t, length, noise) * gain
        # a 3 ms fade at the very end so the file stops without a click
        value *= min(1.0, (frames - i) / (0.003 * RATE))
        left = value
        right = value * 0.92  # a slight stereo difference keeps both channels meaningful
        for v in (left, right):
            s = max(-8388608, min(8388607, int(round(v * 8388607))))
            out += struct.pack("<i", s)[:3]
    return bytes(out)


def wav_bytes(pcm):
    header = b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, RATE, RATE * 6, 6, 24)
    header += b"data" + struct.pack("<I", len(pcm))
    return header + pcm


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "sounds")
    os.makedirs(folder, exist_ok=True)
    for (set_name, cue), frames in FRAMES.items():
        data = wav_bytes(render(set_name, cue, frames))
        assert len(data) == 44 + frames * 6
        with open(os.path.join(folder, f"{set_name}-{cue}.wav"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
