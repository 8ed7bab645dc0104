#!/usr/bin/env python3
"""Where a frame's time goes between a program's threads, from the scheduler's trace.

With Mesa's software GL a frame passes through several threads: the program's main
thread (update, draw), Mesa's GL thread ("gl0": takes the GL calls and sorts the
triangles into tiles), the rasterizer's threads ("llvmpipe-N": fill the tiles) and
the X server (takes the finished picture). This tool runs a program, records the
scheduler's events of the whole machine for a while (`perf sched record`), and prints
per frame how long each kind of thread ran, and the frame boundary: the stretch in
which no rasterizer thread runs (the present, the draw up to the first part handed
over, the GL thread sorting that part), with what the GL thread and the main thread
did in it. With --show N it also prints the first N boundaries in 0.1 ms steps.

  bench/frame_timeline.py [--after S] [--seconds S] [--show N] [--keep FILE] -- PROGRAM ARGS...
  bench/frame_timeline.py --trace FILE --pid PID [--show N]     # a trace recorded before

Run it as the speed table runs its programs: on an X server (DISPLAY) with
SDL_VIDEODRIVER=x11 and SDL_AUDIODRIVER=dummy. It needs `perf` and the right to
trace the scheduler (root, or kernel.perf_event_paranoid at most 1).
"""
import argparse
import collections
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

STEP = 0.0001  # seconds per step of the timeline
KINDS = ("raster", "gl", "main", "xserver")
LINE = re.compile(r"\s*([\d.]+)\s+\[(\d+)\]\s+(.+?)\[(\d+)(?:/(\d+))?\]\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s*$")


def kind_of(comm, tid, pid, program_pid):
    if comm.startswith("Xvfb") or comm.startswith("Xorg"):
        return "xserver"
    if pid != program_pid:
        return None
    if comm.startswith("llvmpipe"):
        return "raster"
    if comm.endswith("gl0"):
        return "gl"
    if tid == program_pid:
        return "main"
    return None


def intervals(trace, program_pid):
    """(start, end, kind) of every stretch a thread of interest ran, in seconds."""
    out = subprocess.run(["perf", "sched", "timehist", "-i", trace], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("perf sched timehist failed: %s" % out.stderr.strip()[:500])
    runs = []
    for line in out.stdout.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        end, comm, tid, pid = float(m.group(1)), m.group(3), int(m.group(4)), m.group(5)
        pid = int(pid) if pid else tid
        kind = kind_of(comm.split(":")[-1], tid, pid, program_pid)  # "program:gl0" names a thread
        if kind:
            runs.append((end - float(m.group(8)) / 1000.0, end, kind))
    if not runs:
        sys.exit("no thread of process %d in the trace" % program_pid)
    return runs


def timeline(runs):
    """Per step of STEP seconds, how many threads of each kind ran (fractions add up)."""
    t0 = min(a for a, _, _ in runs)
    steps = int((max(z for _, z, _ in runs) - t0) / STEP) + 1
    busy = {k: [0.0] * steps for k in KINDS}
    for a, z, k in runs:
        row = busy[k]
        for i in range(int((a - t0) / STEP), min(steps - 1, int((z - t0) / STEP)) + 1):
            overlap = min(z, t0 + (i + 1) * STEP) - max(a, t0 + i * STEP)
            if overlap > 0:
                row[i] += overlap / STEP
    return busy, steps


def boundaries(busy, steps):
    """Stretches with no rasterizer thread running that begin with the X server taking a
    picture (a present) within their first millisecond: (first step, end step)."""
    raster, xserver = busy["raster"], busy["xserver"]
    found, i = [], 0
    while i < steps:
        if raster[i] < 0.5:
            j = i
            while j < steps and raster[j] < 0.5:
                j += 1
            if i > 0 and j < steps and any(x > 0.3 for x in xserver[i:min(j, i + int(0.001 / STEP))]):
                found.append((i, j))
            i = j
        else:
            i += 1
    # Of two stretches less than 3/4 of a frame apart, one is a pause within a frame
    # (the X server woken for something else); the frame boundary is the longer, as it
    # holds the draw up to the first part and the sorting of that part.
    if len(found) > 2:
        near = 0.75 * statistics.median(b[0] - a[0] for a, b in zip(found, found[1:]))
        kept = [found[0]]
        for b in found[1:]:
            if b[0] - kept[-1][0] >= near:
                kept.append(b)
            elif b[1] - b[0] > kept[-1][1] - kept[-1][0]:
                kept[-1] = b
        found = kept
    return found


# What analyse found: frame times and boundary stretches in ms, thread-ms per frame.
Summary = collections.namedtuple("Summary", "frames gaps gl_in main_in ran")


def analyse(runs, show=0, out=print):
    """The frames and boundaries of `runs` ((start, end, kind) in seconds); prints them
    with `out` and returns a Summary (None with fewer than two boundaries)."""
    busy, steps = timeline(runs)
    found = boundaries(busy, steps)
    if len(found) < 2:
        return None
    frames = [b[0] - a[0] for a, b in zip(found, found[1:])]
    ms = lambda steps_: steps_ * STEP * 1000
    first, last = found[0][0], found[-1][0]
    n = len(frames)
    ran = {k: ms(sum(busy[k][first:last])) / n for k in KINDS}
    out("%d frames, median %.2f ms [%.2f-%.2f]" % (n, ms(statistics.median(frames)), ms(min(frames)), ms(max(frames))))
    out("ran per frame (thread-ms): " + ", ".join("%s %.2f" % (k, ran[k]) for k in KINDS))
    gap = [ms(j - i) for i, j in found]
    gl_in = [ms(sum(busy["gl"][i:j])) for i, j in found]
    main_in = [ms(sum(busy["main"][i:j])) for i, j in found]
    out("frame boundary with no rasterizer thread running: median %.2f ms [%.2f-%.2f]; "
        "in it the GL thread ran %.2f ms, the main thread %.2f ms (medians)" % (
            statistics.median(gap), min(gap), max(gap), statistics.median(gl_in), statistics.median(main_in)))
    for i, j in found[:show]:
        out("---- boundary (ms from the first step with no rasterizer thread; r: rasterizer threads running, "
            "G: GL thread, M: main thread, X: X server)")
        for s in range(max(0, i - 5), min(steps, j + 10)):
            flags = "".join(c if busy[k][s] > 0.3 else "." for c, k in (("G", "gl"), ("M", "main"), ("X", "xserver")))
            out("%7.1f r%4.1f %s %s" % (ms(s - i), busy["raster"][s], flags, "#" * int(round(busy["raster"][s]))))
    return Summary([ms(f) for f in frames], gap, gl_in, main_in, ran)


def report(trace, program_pid, show):
    if analyse(intervals(trace, program_pid), show) is None:
        sys.exit("fewer than two frame boundaries in the trace: record longer, or check --pid")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--after", type=float, default=4.0, help="seconds the program runs before recording")
    ap.add_argument("--seconds", type=float, default=1.5, help="seconds recorded")
    ap.add_argument("--show", type=int, default=0, help="print the first N frame boundaries step by step")
    ap.add_argument("--keep", help="keep the trace in this file")
    ap.add_argument("--trace", help="read this trace instead of running a program")
    ap.add_argument("--pid", type=int, help="the traced program's process id (with --trace)")
    ap.add_argument("command", nargs=argparse.REMAINDER)
    args = ap.parse_args()
    if not shutil.which("perf"):
        sys.exit("perf is not installed (Debian: apt-get install linux-perf)")
    if args.trace:
        if args.pid is None:
            sys.exit("--trace needs --pid")
        report(args.trace, args.pid, args.show)
        return
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        ap.error("no program to run (put it after --)")
    with tempfile.TemporaryDirectory(prefix="frame-timeline-") as scratch:
        trace = args.keep or os.path.join(scratch, "sched.data")
        program = subprocess.Popen(command, stdout=subprocess.DEVNULL)
        try:
            time.sleep(args.after)
            if program.poll() is not None:
                sys.exit("the program ended before the recording began (exit %d)" % program.returncode)
            rec = subprocess.run(["perf", "sched", "record", "-a", "-o", trace, "--", "sleep", str(args.seconds)],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if rec.returncode != 0:
                sys.exit("perf sched record failed: %s" % rec.stderr.strip()[:500])
        finally:
            if program.poll() is None:
                program.terminate()
            program.wait()
        report(trace, program.pid, args.show)


if __name__ == "__main__":
    main()
