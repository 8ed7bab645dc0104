#!/usr/bin/python3
"""Generates the sample game's sounds (synthesised here, nothing recorded or copied).

  data/Sounds/title_theme.ogg    16 s of a calm arpeggio over soft chords, 44.1 kHz stereo,
                                 Ogg Vorbis; loops without a seam (title music)
  data/Sounds/sea_ambient.ogg    8 s of surf: filtered noise in slow swells, 22.05 kHz mono,
                                 Ogg Vorbis; the end is faded into the start (ambient loop)
  data/Sounds/click.wav          a 60 ms wooden click, 22.05 kHz mono, 16-bit WAV
  data/Sounds/voice_welcome.flac a 2 s sung "a-e-i-o" from a pulse source through moving
                                 formant filters, 22.05 kHz mono FLAC (the voice line)

The files are written through libsndfile (the library the engine reads them with), loaded
with ctypes, so no other tool is needed. Run from anywhere:
  /usr/bin/python3 tools/gen/make_sounds.py
"""
import ctypes
import ctypes.util
import math
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, 'data', 'Sounds')

SF_FORMAT_WAV, SF_FORMAT_FLAC, SF_FORMAT_OGG = 0x010000, 0x170000, 0x200000
SF_FORMAT_PCM_16, SF_FORMAT_VORBIS = 0x0002, 0x0060
SFM_WRITE = 0x20
SFC_SET_VBR_ENCODING_QUALITY = 0x1300


class SfInfo(ctypes.Structure):
    _fields_ = [('frames', ctypes.c_int64), ('samplerate', ctypes.c_int), ('channels', ctypes.c_int),
                ('format', ctypes.c_int), ('sections', ctypes.c_int), ('seekable', ctypes.c_int)]


def sndfile():
    name = ctypes.util.find_library('sndfile') or 'libsndfile.so.1'
    lib = ctypes.CDLL(name)
    lib.sf_open.restype = ctypes.c_void_p
    lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo)]
    lib.sf_writef_float.restype = ctypes.c_int64
    lib.sf_writef_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_int64]
    lib.sf_command.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    lib.sf_close.argtypes = [ctypes.c_void_p]
    lib.sf_strerror.restype = ctypes.c_char_p
    lib.sf_strerror.argtypes = [ctypes.c_void_p]
    return lib


def write(lib, name, rate, channels, fmt, samples, quality=None):
    """samples: interleaved floats in [-1, 1]."""
    path = os.path.join(OUT, name)
    info = SfInfo(0, rate, channels, fmt, 0, 0)
    f = lib.sf_open(path.encode(), SFM_WRITE, ctypes.byref(info))
    if not f:
        raise SystemExit('%s: %s' % (path, lib.sf_strerror(None).decode()))
    if quality is not None:
        q = ctypes.c_double(quality)
        lib.sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, ctypes.byref(q), ctypes.sizeof(q))
    buf = (ctypes.c_float * len(samples))(*samples)
    lib.sf_writef_float(f, buf, len(samples) // channels)
    lib.sf_close(f)
    print('wrote', os.path.relpath(path, ROOT), os.path.getsize(path), 'bytes')


def note(n):
    """Frequency of MIDI note n."""
    return 440.0 * 2.0 ** ((n - 69) / 12.0)


def theme():
    rate, seconds = 44100, 16.0
    frames = int(rate * seconds)
    left = [0.0] * frames
    right = [0.0] * frames
    # Am - F - C - G, four seconds each; the arpeggio walks up and down the chord.
    chords = [[57, 60, 64], [53, 57, 60], [48, 52, 55], [55, 59, 62]]
    step = 0.25
    for c, chord in enumerate(chords):
        start = c * 4.0
        # Pad: the chord an octave down, slow attack and release, slightly detuned sides.
        for k, n in enumerate(chord):
            f = note(n - 12)
            for side, detune in ((left, 0.998), (right, 1.002)):
                a0, a1 = int(start * rate), int((start + 4.0) * rate)
                w = 2 * math.pi * f * detune / rate
                for i in range(a0, a1):
                    t = (i - a0) / rate
                    env = min(1.0, t / 0.8) * min(1.0, (4.0 - t) / 0.8)
                    side[i] += 0.06 * env * (math.sin(w * i) + 0.3 * math.sin(2 * w * i))
        # Arpeggio: bell-like notes panned across.
        pattern = [0, 1, 2, 1 + 3, 2, 1, 0 + 3, 1]
        for s in range(16):
            idx = pattern[s % len(pattern)]
            n = chord[idx % 3] + 12 * (1 + idx // 3)
            f = note(n)
            t0 = start + s * step
            a0 = int(t0 * rate)
            length = int(0.9 * rate)
            pan = 0.5 + 0.35 * math.sin(s * 0.7 + c)
            w = 2 * math.pi * f / rate
            for j in range(length):
                i = (a0 + j) % frames  # the tail wraps to the start: a seamless loop
                t = j / rate
                env = math.exp(-t * 4.0) * min(1.0, t / 0.005)
                v = 0.16 * env * (math.sin(w * j) + 0.25 * math.sin(3 * w * j) * math.exp(-t * 8))
                left[i] += v * (1.0 - pan)
                right[i] += v * pan
    out = []
    for i in range(frames):
        out.append(max(-1.0, min(1.0, left[i])))
        out.append(max(-1.0, min(1.0, right[i])))
    return rate, out


def surf():
    rate, seconds = 22050, 8.0
    frames = int(rate * seconds)
    rnd = random.Random(7)
    raw = []
    lo = band = 0.0
    for i in range(frames):
        x = rnd.uniform(-1.0, 1.0)
        lo += 0.08 * (x - lo)          # low-passed noise: the body of the wave
        band += 0.3 * (x - band)       # brighter hiss on the crest
        t = i / rate
        swell = 0.5 - 0.5 * math.cos(2 * math.pi * t / 4.0)  # two swells in 8 s
        raw.append(1.6 * lo * (0.3 + 0.7 * swell) + 0.12 * (band - lo) * swell * swell)
    # Fade the last half second into the first, so the loop has no seam.
    fade = int(0.5 * rate)
    out = raw[:frames - fade]
    for j in range(fade):
        a = j / fade
        out[j] = raw[j] * a + raw[frames - fade + j] * (1.0 - a)
    return rate, [max(-1.0, min(1.0, v)) for v in out]


def click():
    rate = 22050
    frames = int(0.06 * rate)
    rnd = random.Random(3)
    out = []
    for i in range(frames):
        t = i / rate
        body = math.sin(2 * math.pi * 1900 * t) * math.exp(-t * 90)
        knock = math.sin(2 * math.pi * 520 * t) * math.exp(-t * 45)
        tick = rnd.uniform(-1.0, 1.0) * math.exp(-t * 400)
        out.append(0.7 * (0.5 * body + 0.4 * knock + 0.3 * tick))
    return rate, out


def voice():
    rate = 22050
    seconds = 2.0
    frames = int(rate * seconds)
    # Vowel formants (Hz): a, e, i, o, each half a second, gliding into the next.
    vowels = [(800, 1200, 2500), (500, 1900, 2500), (300, 2300, 3000), (500, 900, 2400)]
    states = [[0.0, 0.0] for _ in range(3)]
    out = []
    phase = 0.0
    for i in range(frames):
        t = i / rate
        pitch = 165.0 * (1.0 + 0.012 * math.sin(2 * math.pi * 5.5 * t)) * (1.0 + 0.05 * math.sin(math.pi * t / 2))
        phase += pitch / rate
        if phase >= 1.0:
            phase -= 1.0
        source = (1.0 - 2.0 * phase) * 0.6 + 0.05 * math.sin(2 * math.pi * 2 * pitch * t)
        v = t / 0.5
        k = min(int(v), 3)
        mix = min(1.0, max(0.0, (v - k) * 4.0 - 3.0)) if k < 3 else 0.0
        y = 0.0
        for f in range(3):
            freq = vowels[k][f] * (1.0 - mix) + vowels[min(k + 1, 3)][f] * mix
            r = 0.985 - 0.01 * f
            c1 = 2 * r * math.cos(2 * math.pi * freq / rate)
            c2 = -r * r
            s = states[f]
            o = (1 - r) * source + c1 * s[0] + c2 * s[1]
            s[1], s[0] = s[0], o
            y += o / (1.0 + f)
        env = min(1.0, t / 0.08) * min(1.0, (seconds - t) / 0.25)
        out.append(y * env)
    peak = max(abs(x) for x in out) or 1.0
    return rate, [0.8 * x / peak for x in out]


def main():
    os.makedirs(OUT, exist_ok=True)
    lib = sndfile()
    rate, data = theme()
    write(lib, 'title_theme.ogg', rate, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS, data, quality=0.3)
    rate, data = surf()
    write(lib, 'sea_ambient.ogg', rate, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS, data, quality=0.3)
    rate, data = click()
    write(lib, 'click.wav', rate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, data)
    rate, data = voice()
    write(lib, 'voice_welcome.flac', rate, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, data)


if __name__ == '__main__':
    main()
