#!/usr/bin/env python3
"""The frame timeline's analysis (bench/frame_timeline.py) on made-up runs of threads:
each case builds frames of known shape and checks the frames, the boundaries and what
ran in them."""

import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.normpath(os.path.join(HERE, '..', '..', 'bench')))

from frame_timeline import analyse  # noqa: E402

MS = 0.001


def frames(count, frame_ms, gap_ms, gl_ms, main_ms, blips=(), threads=8):
    """`count` frames of frame_ms: the X server takes the picture (0.3 ms), then no
    rasterizer thread runs for gap_ms while the GL thread runs gl_ms and the main thread
    main_ms, then `threads` rasterizer threads run to the frame's end. In the frames
    numbered in blips the X server also wakes in the middle of the frame while the
    rasterizer pauses 0.5 ms. The trace begins with the first frame's boundary, which
    is not counted: nothing before it shows where it began."""
    runs = []
    for f in range(count):
        t = 1.0 + f * frame_ms * MS
        runs.append((t, t + 0.3 * MS, 'xserver'))
        runs.append((t + 0.3 * MS, t + (0.3 + main_ms) * MS, 'main'))
        runs.append((t + (gap_ms - gl_ms) * MS, t + gap_ms * MS, 'gl'))
        mid = t + frame_ms / 2 * MS
        blip = f in blips
        for _ in range(threads):
            if blip:
                runs.append((t + gap_ms * MS, mid, 'raster'))
                runs.append((mid + 0.5 * MS, t + frame_ms * MS, 'raster'))
            else:
                runs.append((t + gap_ms * MS, t + frame_ms * MS, 'raster'))
        if blip:
            runs.append((mid, mid + 0.2 * MS, 'xserver'))
    return runs


# (what, runs, frames found, median frame ms, median boundary ms, GL and main thread
# ms in the boundary, rasterizer thread-ms per frame)
CASES = [
    ('steady frames', frames(10, 20, 1.5, 1.0, 0.4), 8, 20, 1.5, 1.0, 0.4, 8 * 18.5),
    ('a longer boundary with the main thread busy in it', frames(10, 22, 2.5, 1.5, 2.0), 8, 22, 2.5, 1.5, 2.0, 8 * 19.5),
    ('pauses within two frames are no frames', frames(10, 20, 1.5, 1.0, 0.4, blips=(3, 6)), 8, 20, 1.5, 1.0, 0.4,
     8 * 18.5 - 8 * 0.5 * 2 / 8),
    ('six rasterizer threads', frames(6, 30, 1.0, 0.8, 0.2, threads=6), 4, 30, 1.0, 0.8, 0.2, 6 * 29.0),
]


def near(a, b, tolerance=0.15):
    return abs(a - b) <= tolerance


def main():
    failures = 0
    for what, runs, count, frame, gap, gl, main_ms, raster in CASES:
        s = analyse(runs, out=lambda *_: None)
        median = statistics.median
        got = (len(s.frames), median(s.frames), median(s.gaps), median(s.gl_in), median(s.main_in), s.ran['raster'])
        ok = (got[0] == count and near(got[1], frame) and near(got[2], gap) and near(got[3], gl) and
              near(got[4], main_ms) and near(got[5], raster, 0.5))
        if not ok:
            failures += 1
            print('FAIL %s: got frames %d, frame %.2f, boundary %.2f, GL %.2f, main %.2f, raster %.2f; expected '
                  '%d, %.2f, %.2f, %.2f, %.2f, %.2f' % ((what,) + got + (count, frame, gap, gl, main_ms, raster)))
    if analyse(frames(2, 20, 1.5, 1.0, 0.4), out=lambda *_: None) is not None:
        failures += 1
        print('FAIL a trace with one frame boundary gives no summary')
    print('%d of %d cases failed' % (failures, len(CASES) + 1))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
