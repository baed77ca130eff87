#!/usr/bin/env python3
"""Writes the page-turn sound (data/paperturn.wav): a short, soft two-note tone with a
quick fade, 22050 Hz mono 16-bit PCM, about a tenth of a second.

  tools/make-paperturn.py [OUTPUT.wav]
"""
import math
import os
import struct
import sys
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(os.path.dirname(HERE), "data", "paperturn.wav")
RATE = 22050
LENGTH = 0.11  # seconds
NOTES = ((0.0, 1318.5), (0.035, 1760.0))  # (start in seconds, frequency in Hz)
LEVEL = 0.22  # of full scale: a quiet click of a tone, not a beep


def sample(t):
    value = 0.0
    for start, freq in NOTES:
        if t >= start:
            age = t - start
            attack = min(1.0, age / 0.004)  # no click at the note's start
            value += attack * math.exp(-age / 0.025) * math.sin(2 * math.pi * freq * age)
    fade = min(1.0, (LENGTH - t) / 0.01)  # the last 10 ms go to silence
    return LEVEL * value * max(0.0, fade)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    count = int(RATE * LENGTH)
    frames = b"".join(
        struct.pack("<h", int(round(32767 * max(-1.0, min(1.0, sample(i / RATE))))))
        for i in range(count))
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    print("wrote %s (%d samples)" % (out, count))


if __name__ == "__main__":
    main()
