#!/usr/bin/env python3
"""Frame and start-up speed of the engine against a raw OpenGL floor, in one run.

Runs every workload on the engine (the real program on Lua game folders, and the
platform's drawing alone) and on the floor program (bench/floor/gl_floor.cpp:
SDL2 + raw OpenGL 3.3, one streamed buffer, one draw per frame), RUNS times in
turn, and prints the medians as ratios to the floor (1.00 = as fast as the floor).
Frame times are taken at the buffer swap, 1024 x 768, vsync off, fixed step.

By default everything runs in a private Xvfb with Mesa's software GL (as a
player's machine without a GPU would); --offscreen uses SDL's offscreen driver.

  bench/speed_table.py [--build DIR] [--runs N] [--frames N] [--warmup N] [--offscreen]
  taskset -c 0,1 bench/speed_table.py    # the same on two cores
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def run(cmd, env, cwd=None):
    env = dict(env, LUMARIS_T0_NS=str(time.time_ns()))
    out = subprocess.run(cmd, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if out.returncode != 0:
        sys.exit("failed (%d): %s\n%s%s" % (out.returncode, " ".join(cmd), out.stdout, out.stderr))
    return out.stdout


def value(text, key):
    for line in text.splitlines():
        if line.startswith(key + " "):  # "frame-ms M", "first frame presented after T ms"
            return float(line[len(key):].split()[0])
    sys.exit("no '%s' in the output:\n%s" % (key, text))


def start_xvfb():
    """A private X server; returns (process, display).

    -noreset: an X server resets when its last client leaves, and then compiles
    its keymap again (it runs xkbcomp) while the next client starts, so every
    program measured alone would wait for that, in varying amounts. A player's
    desktop keeps its server (its own clients stay connected) and does not.
    """
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                             "-noreset"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(r)
    return proc, ":" + number.decode().strip()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--frames", type=int, default=150, help="frames measured per run")
    ap.add_argument("--warmup", type=int, default=20)
    ap.add_argument("--offscreen", action="store_true")
    ap.add_argument("--only", default="", help="comma-separated workloads: 10k,100k,startup,png")
    args = ap.parse_args()
    binaries = os.path.join(args.build, "bin")
    floor = os.path.join(binaries, "gl_floor")
    platform = os.path.join(binaries, "bench_platform_sprites")
    runner = os.path.join(binaries, "lumaris-runner")
    only = set(filter(None, args.only.split(",")))
    wanted = lambda w: not only or w in only

    work = tempfile.mkdtemp(prefix="lumaris-speed-")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    xvfb = None
    try:
        if args.offscreen:
            env["SDL_VIDEODRIVER"] = "offscreen"
        else:
            xvfb, display = start_xvfb()
            env.update(DISPLAY=display, SDL_VIDEODRIVER="x11")
        picture = os.path.join(work, "sprite.png")
        run([floor, "write-sprite", picture], env)

        def scene(count, size, move):
            folder = os.path.join(work, "scene-%d-%d-%s" % (count, size, move))
            if not os.path.isdir(folder):
                shutil.copytree(os.path.join(HERE, "scenes", "sprites"), folder)
                os.makedirs(os.path.join(folder, "data", "Textures"))
                shutil.copy(picture, os.path.join(folder, "data", "Textures", "sprite.png"))
                with open(os.path.join(folder, "data", "Scripts", "Workload.lua"), "w") as f:
                    f.write("COUNT, SIZE, MOVE = %d, %d, %s\n" % (count, size, "true" if move else "false"))
            return folder

        def engine(folder, frames=None, extra=(), save="save", fresh=True):
            save = os.path.join(work, save)
            if fresh:  # emptied here rather than by the runner, whose time is measured
                shutil.rmtree(save, ignore_errors=True)
            out = run([runner, "--game", folder, "--save-root", save] +
                      ["--frames", str(frames or args.warmup + args.frames)] + list(extra), env)
            for base, _, files in os.walk(save):  # a script error would measure something else
                if "Log.html" in files and "Error:</FONT>" in open(os.path.join(base, "Log.html"), errors="replace").read():
                    sys.exit("the game in %s logged an error: see %s" % (folder, os.path.join(base, "Log.html")))
            return out

        f, w = str(args.frames), str(args.warmup)
        workloads = []  # (row, column, command) ; every command prints one figure
        for count, size, label in ((10000, 32, "10k"), (100000, 4, "100k")):
            if not wanted(label):
                continue
            row = "%s moving %dx%d alpha-blended textured sprites" % ("{:,}".format(count), size, size)
            workloads.append((row, "floor", lambda c=count, s=size: value(run([floor, "sprites", str(c), str(s), f, w], env), "frame-ms")))
            workloads.append((row, "platform", lambda c=count, s=size: value(
                run([platform, "sprites", str(c), str(s), f, w, picture], env), "frame-ms")))
            workloads.append((row, "lua", lambda c=count, s=size: value(
                engine(scene(c, s, True), extra=["--frame-times", w]), "frame-ms")))
            if count == 100000:
                workloads.append((row, "still", lambda c=count, s=size: value(
                    engine(scene(c, s, False), extra=["--frame-times", w]), "frame-ms")))
        if wanted("startup"):
            # The sample game as a returning player who chose a window starts
            # windowed, as the floor's bare window does. A first start (no player
            # yet) goes to full screen: under an X server without a window manager
            # SDL then waits 100 ms for one to answer, so that row is shown apart.
            # The returning player has played on past the title's first frames, so
            # its save folder holds what a start leaves there (among it the linked
            # GL programs, kept once every program has been warmed up, within the
            # first eight frames).
            windowed = os.path.join(work, "windowed-player.txt")
            with open(windowed, "w") as out:
                out.write("0 lua GM:SetFullScreen(false) GM:SavePlayers()\n")
            engine(ROOT, frames=30, extra=["--input", windowed], save="save-windowed")
            row = "process start to first presented frame"
            workloads.append((row, "floor", lambda: value(run([floor, "startup"], env), "first-frame-ms")))
            workloads.append((row, "lua", lambda: value(engine(ROOT, frames=1, extra=["--timing"], save="save-windowed",
                                                                fresh=False), "first frame presented after")))
            row = "process start to first presented frame, first start (full screen)"
            workloads.append((row, "floor", lambda: value(run([floor, "startup"], env), "first-frame-ms")))
            workloads.append((row, "lua", lambda: value(engine(ROOT, frames=1, extra=["--timing"]),
                                                         "first frame presented after")))
        if wanted("png"):
            row = "PNG load, 1024x512 (decode + upload) vs a bare decode"
            png = os.path.join(ROOT, "data", "Font", "comics_0.png")
            workloads.append((row, "floor", lambda: value(run([floor, "png", png, "30"], env), "load-ms")))
            workloads.append((row, "platform", lambda: value(run([platform, "png", png, "30"], env), "load-ms")))

        load_before = os.getloadavg()
        results = {}
        for r in range(args.runs):
            for row, column, measure in workloads:
                results.setdefault((row, column), []).append(measure())
            print("run %d of %d done" % (r + 1, args.runs), file=sys.stderr)

        med = {k: statistics.median(v) for k, v in results.items()}
        # Each run's engine figure against the floor of the same run: the load of a
        # shared machine changes between runs more than within one.
        def ratios(row, column):
            fl, en = results[(row, "floor")], results[(row, column)]
            if row.startswith("process"):
                return [e / f for f, e in zip(fl, en)]
            return [f / e for f, e in zip(fl, en)]
        rows = []
        for row, _, _ in workloads:
            if row not in rows:
                rows.append(row)
        cpus = len(os.sched_getaffinity(0))
        print("\nmedian of %d runs, %d CPUs, %s, load %s at the start, %s at the end" % (
            args.runs, cpus, "offscreen" if args.offscreen else "Xvfb", " ".join("%.2f" % l for l in load_before),
            " ".join("%.2f" % l for l in os.getloadavg())))
        print("ratio: the median of the runs' ratios to their own floor (lowest-highest); ms: median times")
        print("| workload | floor | engine, platform drawing only | engine, entities moved from Lua | "
              "engine, entities standing still |")
        print("|---|---|---|---|---|")
        for row in rows:
            fl = med[(row, "floor")]
            cells = []
            for column in ("platform", "lua", "still"):
                v = med.get((row, column))
                if v is None:
                    cells.append("")
                    continue
                rs = ratios(row, column)
                spread = "%.2f-%.2f" % (min(rs), max(rs)) if len(rs) > 1 else ""
                if row.startswith("process"):  # time: the engine takes this many times the floor's
                    cells.append("%.2fx the time [%s] (%.0f ms vs %.0f ms)" % (statistics.median(rs), spread, v, fl))
                else:  # speed: the floor's time over the engine's
                    cells.append("%.2f [%s] (%.2f ms)" % (statistics.median(rs), spread, v))
            print("| %s | 1.00 (%.2f ms) | %s |" % (row, fl, " | ".join(cells)))
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
