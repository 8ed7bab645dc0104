#!/usr/bin/env python3
"""The lifecycle program generator (tools/lifecycle/lifecycle.py) without the
engine: programs made from the real script reference, the sanitizer outputs it
fails on (made-up reports), and the shrinking of a failing program.

    lifecycle_test.py
"""
import os
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "lifecycle"))
import lifecycle  # noqa: E402

OURS = "    #1 0x55 in CEntityManager::Update(float) %s/framework/EntityManager.cpp:141\n" % ROOT
NEW = "    #0 0x7f in operator new(unsigned long) ../../../../src/libsanitizer/asan/asan_new_delete.cpp:95\n"
DRIVER = "    #1 0x7f in foo (/usr/lib/x86_64-linux-gnu/libgallium.so+0x12)\n"
# (what, return code, output, signature or None)
OUTPUTS = [
    ("a clean run", 0, "frames ran\n", None),
    ("a use after free, named by the engine's first frame", 66,
     "==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\n    #0 0x55 in memcpy\n" + OURS,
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

    for what, code, output, want in OUTPUTS:
        got = lifecycle.classify(code, output, False)
        check(what, got == want, "gave %r, not %r" % (got, want))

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

    for f in failures:
        print("FAILED:", f)
    print("lifecycle_test: %d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
