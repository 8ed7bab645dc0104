#!/usr/bin/env python3
"""The lifecycle program generator (tools/lifecycle/lifecycle.py) without the
engine: programs made from the real script reference, the sanitizer outputs it
fails on (made-up reports), and the shrinking of a failing program.

    lifecycle_test.py
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "lifecycle"))
import lifecycle  # noqa: E402

# Programs with callbacks CI runs (.ci/run).
CI_CALLBACKS = 480
OURS = "    #1 0x55 in CEntityManager::Update(float) %s/framework/EntityManager.cpp:141\n" % ROOT
NEW = "    #0 0x7f in operator new(unsigned long) ../../../../src/libsanitizer/asan/asan_new_delete.cpp:95\n"
DRIVER = "    #1 0x7f in foo (/usr/lib/x86_64-linux-gnu/libgallium.so+0x12)\n"
# (what, return code, output, signature or None)
OUTPUTS = [
    ("a clean run", 0, "frames ran\n", None),
    ("a use after free, named by the engine's first frame", 66,
     "==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\n    #0 0x55 in memcpy\n" + OURS,
     "asan heap-use-after-free in CEntityManager::Update"),
    ("a use after free inside Lua's sources (the sanitizer build's Lua), named by the engine's frame that called",
     66, "==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\n"
     "    #0 0x7f in index2adr ../../../deps/lua5.1-source/src/lapi.c:61\n"
     "    #1 0x7f in lua_rawgeti ../../../deps/lua5.1-source/src/lapi.c:570\n" + OURS,
     "asan heap-use-after-free in CEntityManager::Update"),
    ("UBSan", 66, "x.cpp:3:5: runtime error: member call on address 0x1234 which does not point to an object\n",
     "ubsan member call on address N which does not point to an object"),
    ("a signal with an assertion", -6, "lumaris-runner: b2_joint.cpp:1: Assertion `def->bodyA != def->bodyB' failed.\n",
     "signal 6 (def->bodyA != def->bodyB)"),
    ("a leak in the engine", 66, "==1==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 8 byte(s) in 1 "
     "object(s) allocated from:\n" + NEW + OURS + "\n", "leak in CEntityManager::Update"),
    ("a leak inside the GL driver", 66, "==1==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 8 byte(s) "
     "in 1 object(s) allocated from:\n" + NEW + DRIVER + "\n", None),
    ("a picture of CreateAnimation the script never deleted", 66,
     "==1==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 8 byte(s) in 1 object(s) allocated from:\n"
     + NEW + "    #1 0x55 in CreateAnimation(std::string const&, float) %s/src/a.cpp:1\n" % ROOT + OURS + "\n", None),
]


def main():
    failures = []

    def check(what, ok, detail=""):
        if not ok:
            failures.append("%s %s" % (what, detail))

    api = lifecycle.Api(os.path.join(ROOT, "docs", "script-api.md"))
    # CI's programs (.ci/run): every kind, nothing left out.
    programs = [lifecycle.make_program(api, seed, ()) for seed in range(1, 481)]
    made = set().union(*(p.made for p in programs))
    check("every class a script can make is made by CI's programs", api.creatable() <= made,
          sorted(api.creatable() - made))
    kinds = {k for p in programs for _, k, _ in p.ops}
    check("every kind comes in CI's programs", kinds >= set(lifecycle.WEIGHTS), sorted(set(lifecycle.WEIGHTS) - kinds))
    check("a seed makes its program again", lifecycle.make_program(api, 7, ()).text() == programs[6].text())
    skip = {"attach-element", "construct-entity", "foreign-picture", "setmetatable"}
    left_out = {k for seed in range(1, 41) for _, k, _ in lifecycle.make_program(api, seed, skip).ops}
    check("a kind left out (--skip) never comes", not left_out & skip, sorted(left_out & skip))
    everything = lifecycle.make_program(api, 5, ()).text() + lifecycle.make_program(api, 6, ()).text()
    check("programs use AttachElement when nothing is left out", "AttachElement" in "".join(
        lifecycle.make_program(api, s, ()).text() for s in range(1, 40)))
    check("no call from outside the game", not any(name + "(" in everything for name in lifecycle.EXCLUDED))

    # Programs with callbacks (--callbacks), as CI runs them: every callback of
    # the reference's table gets a body, and every kind comes, in bodies too.
    callbacks = lifecycle.callback_table(api)
    with_callbacks = [lifecycle.make_program(api, seed, set(), callbacks) for seed in range(1, CI_CALLBACKS + 1)]
    given = set().union(*(p.bodies for p in with_callbacks))
    check("every callback of the reference's table gets a body in CI's programs with callbacks",
          set(api.callbacks) <= given, sorted(set(api.callbacks) - given))
    check("the names of actions, the class functions and the start's callbacks get bodies",
          set(lifecycle.ACTION_NAMES) | set(lifecycle.CLASS_FUNCTIONS) | lifecycle.START_CALLBACKS <= given,
          sorted((set(lifecycle.ACTION_NAMES) | set(lifecycle.CLASS_FUNCTIONS)) - given))
    top = {k for p in with_callbacks for _, k, _ in p.ops}
    wanted = {k for k, _ in lifecycle.CALLBACK_KINDS} | set(lifecycle.WEIGHTS) - {"foreign-picture"}
    check("every kind comes at the top of CI's programs with callbacks", top >= wanted, sorted(wanted - top))
    inner = set().union(*(p.body_kinds for p in with_callbacks))
    wanted = {k for k, w in lifecycle.BODY_WEIGHTS.items() if w}
    check("every kind comes in the bodies", inner >= wanted, sorted(wanted - inner))
    texts = [p.text() for p in with_callbacks]
    check("a seed makes its program with callbacks again",
          lifecycle.make_program(api, 3, set(), callbacks).text() == texts[2])
    check("programs without callbacks have no bodies and no input but an os.exit of the start's callbacks",
          all(op[1] == "os-exit" and op[0] == 0 and op[2].endswith("-- os-exit start")
              for p in programs for op in p.ops if isinstance(op[2], lifecycle.Raw)))
    check("some have an os.exit of the start's callbacks", any(p.exits_at_start for p in programs))
    # The callbacks of the start get their bodies by lines of frame 0, which the
    # game runs at its start; no other line is of frame 0 but the depth's.
    start_lines = [line for t in texts for line in t.splitlines() if line.startswith("0 ")]
    check("lines of frame 0 give the start's callbacks bodies, and the depth",
          all(re.search(r'Body\("(%s)"' % "|".join(lifecycle.START_CALLBACKS), line) or "MaxDepth" in line
              for line in start_lines) and any("Body(" in line for line in start_lines))
    check("no body of a start's callback comes later",
          not any(re.search(r'^[1-9]\d* lua Body\("(%s)"' % "|".join(lifecycle.START_CALLBACKS), line)
                  for t in texts for line in t.splitlines()))
    start, rest = lifecycle.split_start(texts[0])
    check("the start's lines go to the game's start, the others to the runner",
          "MaxDepth" in start and not any(line.startswith("0 ") for line in rest.splitlines()) and
          len(start.splitlines()) + len(rest.splitlines()) == len(texts[0].splitlines()))
    # Each program ends with its counts; a batch with a kind of the end left out ends quietened.
    batch, _ = lifecycle.batch_text(with_callbacks[:3], {"exit-finalizers"})
    check("a batch reports its counts after each program and ends quietened",
          batch.count("lua Report()") == 3 and batch.rstrip().endswith("lua Quieten(false, true)"))
    batch, _ = lifecycle.batch_text(with_callbacks[:2], set())
    check("with the kinds of the end the batch is not quietened", "Quieten" not in batch)
    check("a batch keeps only its first program's lines at frame 0",
          sum(1 for line in batch.splitlines() if line.startswith("0 ")) ==
          sum(1 for line in texts[0].splitlines() if line.startswith("0 ")))
    check("the counts are read from the last report",
          lifecycle.read_counts("lifecycle-counts callbacks 1 bodies 2 operations 3\nx\n"
                                "lifecycle-counts callbacks 10 bodies 20 operations 30\n") ==
          {"callbacks": 10, "bodies": 20, "operations": 30} and lifecycle.read_counts("frames: 3") is None)
    # Callbacks (or groups) left out never get a body.
    left = lifecycle.callback_table(api, ["focus", "ScreenDidFinish"])
    none = set().union(*(lifecycle.make_program(api, seed, (), left).bodies for seed in range(1, 60)))
    check("callbacks left out (--skip-callbacks) get no body",
          not none & {"OnDefaultGainFocus", "OnDefaultLostFocus", "ScreenDidFinish"})
    # The game answers every global callback of the reference's first block
    # (up to GetLevelResourcePath) and the names of actions with its dispatcher.
    game = open(os.path.join(ROOT, "tools", "lifecycle", "game", "data", "Scripts", "GameInit.lua")).read()
    listed = set(re.findall(r'"(\w+)"', game.split("for _, name in ipairs({", 1)[1].split("}", 1)[0]))
    names = list(api.callbacks)
    globals_ = set(names[:names.index("GetLevelResourcePath") + 1])
    check("the game dispatches every global callback and action name",
          listed == globals_ | set(lifecycle.ACTION_NAMES), sorted(listed ^ (globals_ | set(lifecycle.ACTION_NAMES))))

    for what, code, output, want in OUTPUTS:
        got = lifecycle.classify(code, output, False)
        check(what, got == want, "gave %r, not %r" % (got, want))

    # The kinds of misuse: a program that calls os.exit ends its batch, and is
    # judged by its codes and by Log.html closed whole; a memory-hungry
    # replacement that outgrew the scripts' bound fails.
    exiting = [(seed, p) for seed, p in enumerate(programs, 1) if p.exits]
    check("some of CI's programs call os.exit, once each",
          exiting and all(len(re.findall(r"os\.exit(\(|, )", p.text())) == 1 for _, p in exiting), len(exiting))
    batches = lifecycle.make_batches(list(enumerate(programs, 1)), 8)
    check("a program that calls os.exit ends its batch",
          all(not p.exits for b in batches for _, p in b[:-1]) and
          sum(len(b) for b in batches) == len(programs) and max(len(b) for b in batches) == 8)
    check("the runner's status is 0 whatever code a program's os.exit gives",
          lifecycle.exit_codes('x GTimerDoString("os.exit(-1)", 0.1)\nos.exit(256)') == {0})
    check("a start-up os.exit's program is alone in its start",
          all(len(b) == 1 for b in batches for _, p in b if p.exits_at_start) and
          any(p.exits_at_start for b in batches for _, p in b))
    check("programs of the kind gc-alloc run in starts of their own (the game of the lower bound)",
          all(len({bool(lifecycle.GC_ALLOC_MARK.search(p.text())) for _, p in b}) == 1 for b in batches) and
          any(lifecycle.GC_ALLOC_MARK.search(p.text()) for b in batches for _, p in b))
    check("the game's codes are read from the program's os.exit calls",
          lifecycle.game_codes('0 lua Body("StartApplication", 1, function(...) os.exit(-1) end) -- os-exit start\n'
                               "3 lua Op(function() pcall(os.exit, 256) end) -- os-exit\n") == ({-1, 256}, True) and
          lifecycle.game_codes("3 lua Op(function() os.exit(7) end) -- os-exit\n") == ({7}, False))
    for what, output, codes, want in (
            ("the game's code the program's", "frames: 3\ngame exit code: 42\n", ({42}, False), None),
            ("the game's code another", "frames: 3\ngame exit code: 42\n", ({5}, False),
             "game exit code 42, not the program's"),
            ("an os.exit that may not have come", "frames: 3\n", ({5}, False), None),
            ("no code after an os.exit at the start", "frames: 3\n", ({5}, True),
             "no game exit code after an os.exit at the start")):
        got = lifecycle.classify(0, output, False, {0}, None, codes)
        check(what, got == want, "gave %r, not %r" % (got, want))
    for what, output, players, want in (
            ("an os.exit, the players saved", "frames: 3\ngame exit code: 5\n", True, None),
            ("an os.exit, the players' file missing", "frames: 3\ngame exit code: 5\n", False,
             "players not saved after os.exit"),
            ("no os.exit, no players' file asked for", "frames: 3\n", False, None)):
        got = lifecycle.classify(0, output, False, {0}, None, ({5}, False), lifecycle.MEMORY_BOUND_KB, players)
        check(what, got == want, "gave %r, not %r" % (got, want))
    closed = "<TR>row</TR>" + lifecycle.LOG_FOOTER
    for what, code, exits, log, output, want in (
            ("an exit with the program's code, the log whole", 42, {0, 42}, closed, "", None),
            ("an exit with another code", 7, {0, 42}, closed, "", "exit 7"),
            ("an exit with bytes after the log's end", 42, {0, 42}, closed + "xy", "", "Log.html not closed (exit 42)"),
            ("a row cut short", 0, {0}, closed[:-3], "", "Log.html not closed"),
            ("no log at all", 0, {0}, None, "", None),
            ("a replacement that outgrew the scripts' bound", 0, {0}, closed, "lifecycle-memory 600000\n",
             "scripts' memory past the bound"),
            ("one that stayed inside it", 0, {0}, closed, "lifecycle-memory 400000\n", None)):
        got = lifecycle.classify(code, output, False, exits, log)
        check(what, got == want, "gave %r, not %r" % (got, want))
    listed = re.findall(r'"([\w.]+)"', game.split("for _, path in ipairs({", 1)[1].split("}", 1)[0])
    check("the game restores every value programs replace", sorted(listed) == sorted(lifecycle.REPLACED),
          sorted(set(listed) ^ set(lifecycle.REPLACED)))
    texts_all = "".join(p.text() for p in programs[:200])
    for what, pattern in (("a sequence's clock from a script", r":(Rewind|PlayFrom)\(.*-- seq-clock"),
                          ("an end action that deletes the sequence's outer",
                           r"SeqEnd = function\(\) S\[\d+\]:RemoveElement"),
                          ("a clipping rectangle past the int range", r"SetClippingRect\([^)]*(2\^64|3e9|2\^31)"),
                          ("soft edges of a video", r"SetSoftSizeXY.*SetSoftEdges\(true\) S\[\d+\]:PlayVideo"),
                          ("a class whose finalizer raises", r'LcBoom:__finalize\(\) error'),
                          ("debug.traceback replaced", r"debug\.traceback = "),
                          ("a '>' option of debug.getinfo", r"debug\.getinfo\([^)]*\">")):
        check("CI's programs have " + what, re.search(pattern, texts_all))

    # Shrinking keeps the lines the failure needs: here the two that make it.
    lines = ["%d lua Op(function() x%d() end)\n" % (i, i) for i in range(1, 30)]
    real = lifecycle.run_text
    lifecycle.run_text = lambda runner, game, text, frames, timeout: (
        ("asan x" if "x4()" in text and "x17()" in text else None), "")
    try:
        minimal, _ = lifecycle.shrink("runner", "game", lines, "asan x", 10)
    finally:
        lifecycle.run_text = real
    check("shrinking", minimal == [lines[3], lines[16]], minimal)

    # A start that outruns its time while each program alone ends in time is
    # run once more with longer: slow, it passes; still running, it is a hang.
    batch = [(seed, lifecycle.make_program(api, seed, set())) for seed in (7, 8)]
    for what, needs, want in (("a slow start", 2 * 10 * 2, []), ("a hang", float("inf"), ["hang"])):
        runs = []

        def fake(runner, game, text, frames, timeout, needs=needs, runs=runs):
            alone = text.count("Reset()") == 0
            runs.append(timeout)
            return (None if alone or timeout >= needs else "hang"), "lifecycle-counts callbacks 1 bodies 2 operations 3"

        lifecycle.run_text = fake
        ran = {"callbacks": 0, "bodies": 0, "operations": 0}
        try:
            found = lifecycle.run_batch("runner", "game", batch, set(), 10, ran)
        finally:
            lifecycle.run_text = real
        check(what, [sig for _, _, sig, _ in found] == want and runs == [20, 10, 10, 20 * lifecycle.SLOW_START_FACTOR],
              "found %r after runs with %r s" % ([sig for _, _, sig, _ in found], runs))

    for f in failures:
        print("FAILED:", f)
    print("lifecycle_test: %d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
