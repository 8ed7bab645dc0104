"""Start-up rows: from the process's start to its first presented frame, the
sample game through the runner against a bare SDL+GL window (gl_floor startup)."""
import os

from speed.table import ROOT, Measure, Row, time_result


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
        ctx.engine(ROOT, frames=30, extra=["--input", windowed], save="save-windowed")
        return "save-windowed"
    return ctx.once("save-windowed", make)


def rows(ctx):
    floor = [Measure("bare window", lambda ctx: time_result(ctx.run([ctx.program("gl_floor"), "startup"]),
                                                             "first-frame-ms"))]
    return [
        Row(key="startup", title="process start to first presented frame", ratio="time",
            note="the sample game for a returning player who chose a window, through the runner",
            floors=floor,
            engines=[Measure("runner", lambda ctx: time_result(ctx.engine(
                ROOT, frames=1, extra=["--timing"], save=returning_player(ctx), fresh=False),
                "first frame presented after"))]),
        Row(key="startup-first", title="process start to first presented frame, first start (full screen)",
            ratio="time", floors=floor,
            engines=[Measure("runner", lambda ctx: time_result(ctx.engine(ROOT, frames=1, extra=["--timing"]),
                                                                "first frame presented after"))]),
    ]
