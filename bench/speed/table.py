"""The machinery of the speed table (bench/speed_table.py): rows of measures, each
run in a private X server, interleaved over several runs, and the report.

A row is one workload. It has floor variants (the same work done by a bare program,
bench/floor/gl_floor.cpp, in each of the ways a bare program could set itself up)
and engine measures (the same work through the engine). Every measure returns a
Result: its time in ms (per frame, or once), the process's peak memory, and for
frame workloads every frame's time. The runs go round all rows' measures in turn
(each run starting a row at a different measure), so a change of the machine's
load reaches all of them alike. A row's floor is its fastest variant (the lowest
median); each run's ratio is the floor's time against the engine's in the same run,
and the table prints the median of those ratios with their range. Which variant is
the floor of a run is judged on the other runs (see floor_of_run): where variants
are even, the lowest of their noisy medians is lower than any of them really is,
and judged on the same runs that low pick would also be the yardstick.

Rows live in bench/speed/rows_*.py: each module has rows(ctx) -> [Row].
"""
import copy
import dataclasses
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from typing import Callable, List, Optional

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))  # bench/
ROOT = os.path.dirname(HERE)

# Frame rows: the windows at the start and the end of the measured frames whose
# medians are compared, and the growth beyond which a row is marked.
GROWTH_WINDOW = 100
GROWTH_LIMIT = 1.10


@dataclass
class Result:
    ms: float  # per frame (frame rows) or once (time rows)
    peak_mb: float = 0.0  # the process's peak resident memory
    frames: Optional[List[float]] = None  # every measured frame's time, in order
    cpu_ms: Optional[float] = None  # the process's CPU time (all threads) per measured frame
    # The runner's main thread per measured frame (--frame-phases): phase -> (wall ms, CPU ms), medians.
    phases: Optional[dict] = None
    cpu_frames: Optional[List[float]] = None  # every measured frame's CPU time (all threads), in order


@dataclass
class Measure:
    name: str  # a floor variant ("heap glthread") or an engine column ("entities moved from Lua")
    run: Callable[["Context"], Result]


@dataclass
class Row:
    key: str  # for --only
    title: str
    floors: List[Measure]
    engines: List[Measure]
    # "speed": the engine's ratio is floor time / engine time (1.00 = as fast as the
    # floor, higher is faster); "time": engine time / floor time ("1.20x the time").
    ratio: str = "speed"
    goal: Optional[float] = None  # the ratio the engine should reach (at least for speed, at most for time)
    note: str = ""  # one line under the row's title: what is measured
    # Other programs doing the same work (another engine), run interleaved as the
    # rest; each engine's ratio to each of them is shown apart from the floor's.
    others: List[Measure] = field(default_factory=list)
    # A word in the names of floor variants that do the work another way than the
    # engine does (the scene's "canvas": drawn at the logical size and scaled
    # once); the engine's ratio is then also given against the fastest of the
    # variants that work the engine's way.
    other_way: str = ""


class Failure(Exception):
    pass


@dataclass
class Output:
    text: str
    peak_mb: float


class Context:
    """What measures need: the build's programs, a work folder, X servers, the
    frame counts, and running a program with its peak memory."""

    def __init__(self, args):
        self.args = args
        # The processors the measured programs run on: --cpus, else those this
        # table was started on (taskset -c 0,1 bench/speed_table.py). The table
        # itself and its X servers run on every processor, as a desktop's X server
        # does beside a game limited to some of them.
        self.cpus = set(parse_cpus(args.cpus)) if getattr(args, "cpus", "") else os.sched_getaffinity(0)
        everything = set(range(os.cpu_count() or 1))
        try:
            os.sched_setaffinity(0, everything)
        except OSError:
            pass
        self.bin = os.path.join(os.path.abspath(args.build), "bin")
        # The source tree whose game (data/) the start-up rows start; its name in
        # the set-up kept per build ("" for the table's own build).
        self.root, self.label = ROOT, ""
        self.frames, self.warmup = args.frames, args.warmup
        self.work = tempfile.mkdtemp(prefix="lumaris-speed-")
        self._servers = {}  # screen size -> (process, display)
        self._once = {}

    def program(self, name):
        return os.path.join(self.bin, name)

    def beside(self, build, label):
        """The same context (X servers, work folder, set-up) for another build's
        programs, whose source tree (the build's CMake source folder) gives the game
        the start-up rows start: an earlier tree measured beside this one."""
        other = copy.copy(self)
        build = os.path.abspath(build)
        other.bin = os.path.join(build, "bin")
        other.root = source_tree(build)
        other.label = label
        return other

    def once(self, key, make):
        """make() the first time key is asked for, its value after that (set-up
        shared by measures: files written, folders copied)."""
        if key not in self._once:
            self._once[key] = make()
        return self._once[key]

    def env(self, screen=(1024, 768)):
        """The environment of a measured program: a private Xvfb with a screen of
        that size (or SDL's offscreen driver with --offscreen), no audio."""
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        for k in ("mesa_glthread", "MESA_DEBUG"):  # each measure chooses for itself
            env.pop(k, None)
        if self.args.offscreen:
            env["SDL_VIDEODRIVER"] = "offscreen"
            return env
        if screen not in self._servers:
            self._servers[screen] = start_xvfb(screen)
        env.update(DISPLAY=self._servers[screen][1], SDL_VIDEODRIVER="x11")
        return env

    def run(self, cmd, screen=(1024, 768), cwd=None, env=None):
        """Runs cmd to its end; its standard output and peak memory. A failure
        stops the table with the program's output."""
        env = dict(env or self.env(screen), LUMARIS_T0_NS=str(time.time_ns()))
        with tempfile.TemporaryFile(mode="w+") as err:
            proc = subprocess.Popen(cmd, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=err, text=True,
                                    preexec_fn=self.pin)
            text = proc.stdout.read()
            proc.stdout.close()
            _, status, usage = os.wait4(proc.pid, 0)
            proc.returncode = os.waitstatus_to_exitcode(status)
            if proc.returncode != 0:
                err.seek(0)
                raise Failure("failed (%d): %s\n%s%s" % (proc.returncode, " ".join(cmd), text, err.read()))
        return Output(text, usage.ru_maxrss / 1024.0)

    def pin(self):
        """In a measured program's child process before it starts: its processors."""
        os.sched_setaffinity(0, self.cpus)

    def engine(self, folder, frames=None, extra=(), save="save", fresh=True, screen=(1024, 768)):
        """The real game in a game folder through the runner (frames: warm-up and
        measured frames by default), its save folder under the work folder
        (emptied here when fresh, not by the runner, whose time is measured). A
        game that logged a script error measured something else: the table stops."""
        save = os.path.join(self.work, save)
        if fresh:
            shutil.rmtree(save, ignore_errors=True)
        out = self.run([self.program("lumaris-runner"), "--game", folder, "--save-root", save,
                        "--frames", str(frames or self.warmup + self.frames)] + list(extra), screen=screen)
        for base, _, files in os.walk(save):
            if "Log.html" in files:
                log = os.path.join(base, "Log.html")
                if "Error:</FONT>" in open(log, errors="replace").read():
                    raise Failure("the game in %s logged an error: see %s" % (folder, log))
        return out

    def close(self):
        for proc, _ in self._servers.values():
            proc.terminate()
            proc.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def source_tree(build):
    """The source folder a CMake build folder was configured from."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith("CMAKE_HOME_DIRECTORY:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    raise Failure("%s is no CMake build folder (no CMakeCache.txt naming its sources)" % build)


def add_beside(rows, other):
    """Every row's engine measures again, run with the other context's build,
    named after its label ("start: runner"); they share the row's floors."""
    for row in rows:  # (a new list: rows may share one)
        row.engines = row.engines + [Measure("%s: %s" % (other.label, e.name), lambda ctx, e=e: e.run(other))
                                     for e in row.engines]


def parse_cpus(text):
    """Processor numbers from a list as taskset takes it ("0,1", "0-3,6")."""
    cpus = []
    for part in filter(None, text.split(",")):
        first, _, last = part.partition("-")
        cpus += range(int(first), int(last or first) + 1)
    return cpus


def value(text, key):
    """The number after key on the line that starts with it ("frame-ms 12.3")."""
    for line in text.splitlines():
        if line.startswith(key + " "):
            return float(line[len(key):].split()[0])
    raise Failure("no '%s' in the output:\n%s" % (key, text))


def frame_result(out):
    """A frame workload's Result from its output ("frame-ms M", "frame-times ...")."""
    frames, cpu, phases, cpu_frames = None, None, None, None
    for line in out.text.splitlines():
        if line.startswith("frame-phase "):
            name, wall, thread_cpu = line.split()[1:4]
            phases = phases or {}
            phases[name] = (float(wall), float(thread_cpu))
        if line.startswith("frame-times "):
            frames = [float(t) for t in line.split()[1:]]
        if line.startswith("frame-cpu-times "):
            cpu_frames = [float(t) for t in line.split()[1:]]
        if line.startswith("frame-cpu-ms "):
            cpu = float(line.split()[1])
    return Result(value(out.text, "frame-ms"), out.peak_mb, frames, cpu, phases, cpu_frames)


def time_result(out, key):
    return Result(value(out.text, key), out.peak_mb)


# The floor's variants: what the engine does for its own process that a bare
# program could do as well (see Options in bench/floor/gl_floor.cpp), in the
# combinations worth trying. Each frame row runs all of them.
FLOOR_VARIANTS = [
    ("plain", []),
    ("heap", ["--heap"]),
    ("heap glthread", ["--heap", "--glthread"]),
    ("heap ring late-swap", ["--heap", "--buffer", "ring", "--late-swap"]),
    ("heap glthread ring late-swap", ["--heap", "--glthread", "--buffer", "ring", "--late-swap"]),
    ("heap glthread ring parts8 late-swap", ["--heap", "--glthread", "--buffer", "ring", "--parts", "8", "--late-swap"]),
    # The engine's ways of handing a frame over in parts (platform/gpu/Renderer.h):
    # on 4 or more processors a frame of small triangles in 2 parts, and a frame in
    # parts starting with a part a quarter of the others.
    ("heap glthread ring parts2 late-swap", ["--heap", "--glthread", "--buffer", "ring", "--parts", "2", "--late-swap"]),
    ("heap glthread ring parts8 first4 late-swap",
     ["--heap", "--glthread", "--buffer", "ring", "--parts", "8", "--first-share", "4", "--late-swap"]),
]


def floor_variants(argv, screen=(1024, 768), extra=()):
    """A Measure per floor variant: gl_floor with argv (a function of the context,
    the arguments after the program) and the variant's switches; extra: more
    measures, (name suffix, switches, the variants they are added to)."""
    measure = lambda name, s: Measure(name, lambda ctx: frame_result(
        ctx.run([ctx.program("gl_floor")] + argv(ctx) + s, screen=screen)))
    return [measure(name, s) for name, s in FLOOR_VARIANTS] + [
        measure(name + suffix, s + list(more)) for suffix, more, names in extra
        for name, s in FLOOR_VARIANTS if name in names]


def start_xvfb(screen):
    """A private X server with a screen of that size; returns (process, display).

    -noreset: an X server resets when its last client leaves, and then compiles
    its keymap again (it runs xkbcomp) while the next client starts, so every
    program measured alone would wait for that, in varying amounts. A player's
    desktop keeps its server (its own clients stay connected) and does not.
    """
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % screen, "-nolisten", "tcp",
                             "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            raise Failure("Xvfb did not start")
        number += chunk
    os.close(r)
    return proc, ":" + number.decode().strip()


def growth(frames):
    """The median of the last GROWTH_WINDOW frames over that of the first (None
    when there are too few frames for two windows)."""
    if not frames or len(frames) < 2 * GROWTH_WINDOW:
        return None
    return statistics.median(frames[-GROWTH_WINDOW:]) / statistics.median(frames[:GROWTH_WINDOW])


def measure_all(ctx, rows, runs, log=sys.stderr):
    """Runs every row's measures `runs` times, interleaved; results[(row key,
    measure name)] is the list of the runs' Results."""
    results = {}
    for r in range(runs):
        for row in rows:
            measures = row.floors + row.others + row.engines
            k = r % len(measures)
            for m in measures[k:] + measures[:k]:
                started = time.monotonic()
                res = m.run(ctx)
                results.setdefault((row.key, m.name), []).append(res)
                print("  run %d/%d  %-6s %-40s %6.1f s: %9.2f ms%s, %4.0f MB, load %.2f" % (
                    r + 1, runs, row.key, m.name, time.monotonic() - started, res.ms,
                    "" if res.cpu_ms is None else " (%.1f CPU ms)" % res.cpu_ms, res.peak_mb, os.getloadavg()[0]),
                    file=log, flush=True)
                if res.phases:
                    print("%30s main thread, ms per frame (wall / CPU): %s" % ("", ", ".join(
                        "%s %.2f / %.2f" % (name, wall, cpu) for name, (wall, cpu) in res.phases.items())),
                        file=log, flush=True)
    return results


def fastest_floor(row, results, runs=None):
    """The floor variant with the lowest median time, over the given runs (indexes;
    all runs when None)."""
    def median(m):
        xs = results[(row.key, m.name)]
        return statistics.median(xs[r].ms for r in (range(len(xs)) if runs is None else runs))
    return min(row.floors, key=median)


def floor_of_run(row, results, run):
    """The floor variant that run is compared with: the fastest over the other runs
    (over all, when there is only one).

    Judging it on the run itself favours whichever variant that run's noise made
    fast. When variants are even (on two cores of a shared machine the same program
    varies by 10 % and more between runs) the lowest of six medians lies well below
    what any of them really takes, so the engine would be held to a time that no
    variant keeps. Chosen from the other runs, a run's floor is a variant's
    ordinary time in that run; a variant that really is faster still wins those
    runs."""
    n = len(results[(row.key, row.floors[0].name)])
    others = [r for r in range(n) if r != run] or None
    return fastest_floor(row, results, others)


def ratios(row, engine, results):
    """Each run's ratio of the engine against that run's floor (floor_of_run), and
    the floors in run order."""
    en = results[(row.key, engine.name)]
    floors = [floor_of_run(row, results, r) for r in range(len(en))]
    fl = [results[(row.key, f.name)][r] for r, f in enumerate(floors)]
    if row.ratio == "time":
        return [e.ms / f.ms for f, e in zip(fl, en)], floors
    return [f.ms / e.ms for f, e in zip(fl, en)], floors


def format_floors(floors):
    """Which floor each run was compared with, when they were not all the same
    ("" when they were)."""
    if len({f.name for f in floors}) < 2:
        return ""
    runs = {}
    for r, f in enumerate(floors):
        runs.setdefault(f.name, []).append(str(r + 1))
    return "; ".join("%s in run%s %s" % (name, "s" if len(rs) > 1 else "", ", ".join(rs)) for name, rs in runs.items())


def format_ratio(row, rs):
    spread = " [%.2f-%.2f]" % (min(rs), max(rs)) if len(rs) > 1 else ""
    if row.ratio == "time":
        return "%.2fx the time%s" % (statistics.median(rs), spread)
    return "%.2f%s" % (statistics.median(rs), spread)


def meets(row, r):
    if row.goal is None:
        return ""
    ok = r <= row.goal if row.ratio == "time" else r >= row.goal
    return ("%s %.2f" % ("at most" if row.ratio == "time" else "at least", row.goal)) + (" ok" if ok else " MISSED")


def median_cpu(results):
    """The median CPU time per frame of a measure's runs (None for time rows)."""
    cs = [x.cpu_ms for x in results if x.cpu_ms is not None]
    return statistics.median(cs) if cs else None


def format_cpu(c):
    return "" if c is None else "%.1f" % c


def median_growth(results, cpu=False):
    gs = [g for g in (growth(x.cpu_frames if cpu else x.frames) for x in results) if g is not None]
    return statistics.median(gs) if gs else None


def format_growth(results):
    """The growth of the frame time, and beside it that of the frame's CPU time:
    work that grows shows in both; a frame time that grows while the CPU time
    does not is waiting (the machine's other work, the X server, the driver)."""
    g, c = median_growth(results), median_growth(results, cpu=True)
    if g is None:
        return ""
    return "%.2f%s%s" % (g, " GROWS" if g > GROWTH_LIMIT else "", "" if c is None else " (CPU %.2f)" % c)


def report(rows, results, header, out=sys.stdout):
    p = lambda *a: print(*a, file=out)
    p(header)
    p("ratio: the median of the runs' ratios (engine against the row's fastest floor variant in the same run, "
      "that variant judged on the other runs), their range in brackets; ms: medians; peak MB: the process's peak resident memory (median); growth: the "
      "median of the last %d measured frames over that of the first %d (above %.2f: GROWS), in brackets the same for "
      "each frame's CPU time; CPU ms: the "
      "process's CPU time (all its threads, the software GL driver's too) per measured frame, median, "
      "which the machine's load changes far less than the frame time"
      % (GROWTH_WINDOW, GROWTH_WINDOW, GROWTH_LIMIT))
    summary, others = [], []
    for row in rows:
        med = lambda m: statistics.median(x.ms for x in results[(row.key, m.name)])
        peak = lambda m: statistics.median(x.peak_mb for x in results[(row.key, m.name)])
        floor = fastest_floor(row, results)
        same_way = None
        if row.other_way and row.other_way in floor.name.split():
            # The fastest variant works another way: the engine is also judged
            # against the fastest of those that work its way.
            same_way = dataclasses.replace(row, floors=[m for m in row.floors if row.other_way not in m.name.split()])
        p("")
        p("%s  (--only %s)" % (row.title, row.key))
        if row.note:
            p("  " + row.note)
        cpu = lambda m: median_cpu(results[(row.key, m.name)])
        p("  floor variants, median ms (peak MB, growth, CPU ms):")
        for m in row.floors:
            g = format_growth(results[(row.key, m.name)])
            extra = "".join(", " + x for x in (g, format_cpu(cpu(m)) and format_cpu(cpu(m)) + " CPU ms") if x)
            p("    %-44s %9.2f  (%4.0f MB%s)%s" % (m.name, med(m), peak(m), extra,
                                              "  <- fastest" if m is floor else ""))
        p("  | engine | ratio to the fastest floor | ms | peak MB | growth | CPU ms |")
        p("  |---|---|---|---|---|---|")
        compared = ""
        for e in row.engines:
            rs, floors = ratios(row, e, results)
            compared = compared or format_floors(floors)
            g = format_growth(results[(row.key, e.name)])
            p("  | %s | %s | %.2f | %.0f | %s | %s |" % (e.name, format_ratio(row, rs), med(e), peak(e), g,
                                                         format_cpu(cpu(e))))
            summary.append((row, floor, e, rs, g, peak(e), peak(floor), med(e), med(floor), cpu(e), cpu(floor)))
            if same_way:
                rs2, _ = ratios(same_way, e, results)
                floor2 = fastest_floor(same_way, results)
                p("  | %s against the floors that work its way (no %s variant) | %s | | | | |" % (e.name, row.other_way,
                                                                                   format_ratio(row, rs2)))
                summary.append((row, floor2, e, rs2, g, peak(e), peak(floor2), med(e), med(floor2), cpu(e),
                                cpu(floor2)))
        if compared:
            p("  the runs' floors (each the fastest of the other runs): " + compared)
        for o in row.others:
            ours = results[(row.key, o.name)]
            for e in row.engines:
                rs = [x.ms / y.ms if row.ratio == "speed" else y.ms / x.ms
                      for x, y in zip(ours, results[(row.key, e.name)])]
                p("  | %s against %s | %s | %.2f / %.2f | %.0f / %.0f | | %s / %s |" % (
                    e.name, o.name, format_ratio(row, rs), med(e), med(o), peak(e), peak(o), format_cpu(cpu(e)),
                    format_cpu(cpu(o))))
                others.append((row, o, e, rs, med(e), med(o)))
    p("")
    p("| workload | fastest floor variant | engine | ratio [range] | goal | ms engine / floor | "
      "peak MB engine / floor | growth | CPU ms engine / floor |")
    p("|---|---|---|---|---|---|---|---|---|")
    for row, floor, e, rs, g, pe, pf, me, mf, ce, cf in summary:
        c = "%s / %s" % (format_cpu(ce), format_cpu(cf)) if ce is not None and cf is not None else ""
        p("| %s | %s | %s | %s | %s | %.2f / %.2f | %.0f / %.0f | %s | %s |" % (
            row.key, floor.name, e.name, format_ratio(row, rs), meets(row, statistics.median(rs)), me, mf, pe, pf, g,
            c))
    for row, o, e, rs, me, mo in others:
        p("| %s | against %s | %s | %s | at least 1.00%s | %.2f / %.2f | | | |" % (
            row.key, o.name, e.name, format_ratio(row, rs),
            " ok" if statistics.median(rs) >= 1.0 else " MISSED", me, mo))
