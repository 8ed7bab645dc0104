"""Start-up rows: from the process's start to its first presented frame (the swap
that puts it in the window), the sample game against a bare SDL+GL window
(gl_floor startup), windowed for a returning player who chose a window and full
screen for a first start, in the variants of the process settings the engine
makes at its start (the heap's thresholds and its large pages, Mesa's GL thread). The game program itself (Lumaris, which writes the moment of
its first swap and its start-up's steps into the file LUMARIS_STARTUP_REPORT
names, and is then asked to quit) and the runner (--timing) both run it."""
import os
import shutil
import signal
import subprocess
import tempfile
import time

from speed.table import Failure, Measure, Result, Row, time_result, value


def returning_player(ctx):
    """The sample game as a returning player who chose a window starts windowed,
    as the floor's bare window does. A first start (no player yet) goes to full
    screen: under an X server without a window manager SDL then waits 100 ms for
    one to answer, so that row is shown apart. The returning player has played on
    past the title's first frames, so its save folder holds what a start leaves
    there (among it the linked GL programs, kept once every program has been
    warmed up, within the first eight frames)."""
    def make():
        windowed = os.path.join(ctx.work, "windowed-player.txt")
        with open(windowed, "w") as out:
            out.write("0 lua GM:SetFullScreen(false) GM:SavePlayers()\n")
        save = "save-windowed" + ctx.label
        ctx.engine(ctx.root, frames=30, extra=["--input", windowed], save=save)
        return save
    return ctx.once(("save-windowed", ctx.root, ctx.bin), make)


def game(ctx, save, fresh=False, timeout=120):
    """The game program started in the sample's folder with the save folder
    `save` (under the work folder), until its first frame is presented: its
    report gives the time; then it is asked to quit (SIGTERM: the close box's
    path) and waited for."""
    folder = os.path.join(ctx.work, save)
    if fresh:
        shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder, exist_ok=True)
    report = os.path.join(ctx.work, "startup-report.txt")
    if os.path.exists(report):
        os.remove(report)
    env = dict(ctx.env(), XDG_DATA_HOME=folder, LUMARIS_STARTUP_REPORT=report, LUMARIS_T0_NS=str(time.time_ns()))
    with tempfile.TemporaryFile(mode="w+") as out:
        proc = subprocess.Popen([ctx.program("Lumaris")], env=env, cwd=ctx.root, stdout=out, stderr=out,
                                preexec_fn=ctx.pin)
        ended = None  # (status, usage) once it has ended

        def reap(block=False):
            pid, status, usage = os.wait4(proc.pid, 0 if block else os.WNOHANG)
            return (status, usage) if pid else None

        started = time.monotonic()
        while not os.path.exists(report) and time.monotonic() - started < timeout:
            ended = reap()
            if ended:
                break
            time.sleep(0.002)  # the time is the game's own: polling adds nothing to it
        if not ended:
            proc.send_signal(signal.SIGTERM)
            deadline = time.monotonic() + timeout
            while not ended and time.monotonic() < deadline:
                ended = reap()
                time.sleep(0.01)
            if not ended:
                proc.kill()
                ended = reap(block=True)
        proc.returncode = os.waitstatus_to_exitcode(ended[0])
        if not os.path.exists(report):
            out.seek(0)
            raise Failure("the game presented no frame (exit %d):\n%s" % (proc.returncode, out.read()))
    text = open(report).read()
    for base, _, files in os.walk(folder):
        if "Log.html" in files and "Error:</FONT>" in open(os.path.join(base, "Log.html"), errors="replace").read():
            raise Failure("the game logged an error: see %s" % os.path.join(base, "Log.html"))
    return Result(value(text, "first frame presented after"), ended[1].ru_maxrss / 1024.0)


# Starts per measure in each run; the median counts (a start varies by 10 % and
# more from one to the next on a shared machine).
STARTS = 5

# The bare window's variants: the process settings the engine makes at its start
# that a bare program could make too (bench/floor/FloorGl.h).
STARTUP_VARIANTS = [
    ("", []),
    (" heap large-pages", ["--heap", "--large-pages"]),
    (" heap glthread large-pages", ["--heap", "--glthread", "--large-pages"]),
]


def starts(measure):
    """A measure of STARTS starts: the median start's Result."""
    def run(ctx):
        results = sorted((measure(ctx) for _ in range(STARTS)), key=lambda r: r.ms)
        return results[len(results) // 2]
    return run


def rows(ctx):
    def floors(full):
        name = "bare window" + (" full screen" if full else "")
        mode = ["--fullscreen"] if full else []
        return [Measure(name + suffix, starts(lambda ctx, s=s: time_result(
            ctx.run([ctx.program("gl_floor"), "startup"] + mode + s), "first-frame-ms")))
            for suffix, s in STARTUP_VARIANTS]
    return [
        Row(key="startup", title="process start to first presented frame", ratio="time", goal=1.2,
            note="the sample game for a returning player who chose a window; median of %d starts a run" % STARTS,
            floors=floors(False),
            engines=[Measure("game (Lumaris)", starts(lambda ctx: game(ctx, returning_player(ctx)))),
                     Measure("runner", starts(lambda ctx: time_result(ctx.engine(
                         ctx.root, frames=1, extra=["--timing"], save=returning_player(ctx), fresh=False),
                         "first frame presented after")))]),
        Row(key="startup-first", title="process start to first presented frame, first start (full screen)",
            ratio="time", goal=1.2, note="no player yet: the game goes to full screen, as the bare window here; "
            "median of %d starts a run" % STARTS, floors=floors(True),
            engines=[Measure("game (Lumaris)", starts(lambda ctx: game(ctx, "save-first" + ctx.label, fresh=True))),
                     Measure("runner", starts(lambda ctx: time_result(ctx.engine(ctx.root, frames=1, extra=["--timing"]),
                                                                       "first frame presented after")))]),
    ]
