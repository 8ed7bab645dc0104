#!/usr/bin/env python3
"""Speed of the engine against bare programs doing the same work, in one run.

Each row is a workload: done by the engine (the real program on a Lua game folder,
or the platform's drawing alone) and by a floor (bench/floor/gl_floor.cpp: SDL2 and
raw OpenGL 3.3, no engine code) in each of its variants: the process-level
settings the engine makes for itself that a bare program could make too (the
heap's thresholds, Mesa's GL thread, buffer strategy, frames handed over in parts,
a late swap). The engine is compared with the fastest variant, run by run (each
run's fastest judged on the other runs).
Frame times are taken at the buffer swap, vsync off, fixed step; every frame row
also shows whether its frames slow down over the run (growth) and each process's
peak memory. Everything runs in a private Xvfb with Mesa's software GL (as a
player's machine without a GPU would); --offscreen uses SDL's offscreen driver.

  bench/speed_table.py [--build DIR] [--runs N] [--frames N] [--warmup N] [--only ROWS] [--offscreen]
  taskset -c 0,1 bench/speed_table.py    # the same on two cores (its X servers on all)
  bench/speed_table.py --list            # the rows and their measures
  bench/speed_table.py --beside OLD/build --beside-label start
                                         # another build's engine measured beside, the same floors

The rows are in bench/speed/rows_*.py, the machinery in bench/speed/table.py.
"""
import argparse
import importlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from speed.table import ROOT, Context, Failure, add_beside, measure_all, report  # noqa: E402

# The row modules, in the table's order.
ROW_MODULES = ["rows_sprites", "rows_scene", "rows_movie", "rows_startup", "rows_png"]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=3, help="interleaved runs (medians over them)")
    ap.add_argument("--frames", type=int, default=900, help="frames measured per run of a frame workload")
    ap.add_argument("--warmup", type=int, default=100, help="frames run before the measured ones")
    ap.add_argument("--offscreen", action="store_true")
    ap.add_argument("--cpus", default="", help="the processors of the measured programs, as taskset takes them "
                    "(default: those the table was started on; its X servers run on all)")
    ap.add_argument("--only", default="", help="comma-separated row keys (see --list)")
    ap.add_argument("--list", action="store_true", help="list the rows and their measures")
    ap.add_argument("--beside", default="", help="another build folder (an earlier tree's) whose engine measures "
                    "run beside this build's, interleaved with them and compared with the same floors")
    ap.add_argument("--beside-label", default="", help="the name of the --beside build's measures "
                    "(default: its source folder's name)")
    args = ap.parse_args()
    ctx = Context(args)
    try:
        rows = [r for name in ROW_MODULES for r in importlib.import_module("speed." + name).rows(ctx)]
        if args.beside:
            other = ctx.beside(args.beside, args.beside_label)
            other.label = other.label or os.path.basename(other.root.rstrip("/"))
            add_beside(rows, other)
        if args.list:
            for r in rows:
                print("%-14s %s\n%14s floors: %s\n%14s engine: %s" % (
                    r.key, r.title, "", ", ".join(m.name for m in r.floors), "",
                    ", ".join(m.name for m in r.engines)))
                if r.others:
                    print("%14s beside: %s" % ("", ", ".join(m.name for m in r.others)))
            return
        only = set(filter(None, args.only.split(",")))
        unknown = only - {r.key for r in rows}
        if unknown:
            sys.exit("unknown rows: %s (see --list)" % ", ".join(sorted(unknown)))
        rows = [r for r in rows if not only or r.key in only]
        load_before = os.getloadavg()
        results = measure_all(ctx, rows, args.runs)
        load = lambda l: " ".join("%.2f" % x for x in l)
        header = ("\nmedian of %d interleaved runs, %d CPUs, %s, %d frames measured after %d (frame rows); "
                  "load (1, 5, 15 min) %s at the start, %s at the end" % (
                      args.runs, len(ctx.cpus), "offscreen" if args.offscreen else "Xvfb",
                      args.frames, args.warmup, load(load_before), load(os.getloadavg())))
        report(rows, results, header)
    except Failure as e:
        sys.exit(str(e))
    finally:
        ctx.close()


if __name__ == "__main__":
    main()
