#!/usr/bin/env python3
"""The speed table's ratios (bench/speed/table.py) on made-up times: each case gives
every measure's time in each run and the ratios and floors the table must find."""

import io
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.normpath(os.path.join(HERE, '..', '..', 'bench')))

from speed.table import Measure, Result, Row, add_beside, ratios, report  # noqa: E402

# (what, {variant: times by run}, engine times by run, the expected ratios, the
# expected floor of each run)
CASES = [
    ('a variant faster in every run is every run\'s floor',
     {'a': [10, 11, 10], 'b': [20, 21, 19]}, [10, 11, 20],
     [1.0, 1.0, 0.5], ['a', 'a', 'a']),
    # Even variants: b's two low runs make it the fastest by the median of all runs
    # (9 against 10), and held to b in those runs the engine would be 0.9 of a floor
    # that is no faster than it. Judged on the other runs, b is the floor of run 3
    # only, where its time is its other, ordinary one.
    ('even variants: a run is not compared with the variant its own noise made fast',
     {'a': [10, 10, 10], 'b': [9, 9, 11]}, [10, 10, 10],
     [1.0, 1.0, 1.1], ['a', 'a', 'b']),
    ('each run judged on the others',
     {'a': [10, 12, 12], 'b': [11, 11, 11]}, [11, 11, 11],
     [1.0, 12 / 11, 12 / 11], ['b', 'a', 'a']),
    ('one run: its own fastest variant',
     {'a': [10], 'b': [8]}, [10],
     [0.8], ['b']),
]

# (what, {variant: times by run}, the summary's lines as (floor, ratio)); the
# engine takes 20 in every run.
OTHER_WAY_CASES = [
    ('the engine is also judged against the floors that work its way',
     {'heap': [20, 20, 20], 'heap canvas': [10, 10, 10]}, [('heap canvas', '0.50'), ('heap', '1.00')]),
    ('a fastest floor that works the engine\'s way is given once',
     {'heap': [20, 20, 20], 'heap canvas': [40, 40, 40]}, [('heap', '1.00')]),
]


def results_of(floors, engine):
    res = {}
    for name, times in floors.items():
        res[('k', name)] = [Result(ms=t) for t in times]
    res[('k', 'engine')] = [Result(ms=t) for t in engine]
    return res


def row_of(floors):
    none = lambda ctx: None
    return Row(key='k', title='row', floors=[Measure(n, none) for n in floors], engines=[Measure('engine', none)],
               goal=0.95)


def main():
    failed = 0
    for what, floors, engine, want, want_floors in CASES:
        row = row_of(floors)
        rs, fl = ratios(row, row.engines[0], results_of(floors, engine))
        got = [f.name for f in fl]
        if [round(r, 6) for r in rs] != [round(w, 6) for w in want] or got != want_floors:
            print('FAIL %s: ratios %s floors %s, expected %s %s' % (what, rs, got, want, want_floors))
            failed += 1
        else:
            print('ok   %s' % what)
    # The report says which floor each run had when they differ.
    floors, engine = CASES[2][1], CASES[2][2]
    out = io.StringIO()
    report([row_of(floors)], results_of(floors, engine), 'header', out)
    if "the runs' floors (each the fastest of the other runs): b in run 1; a in runs 2, 3" not in out.getvalue():
        print('FAIL the report does not name the runs\' floors:\n' + out.getvalue())
        failed += 1
    else:
        print('ok   the report names the runs\' floors')
    # A row whose floors include variants that work another way than the engine
    # ("canvas"): the summary's lines for the engine, each with its floor and ratio.
    for what, floors, want in OTHER_WAY_CASES:
        row = row_of(floors)
        row.other_way = 'canvas'
        out = io.StringIO()
        report([row], results_of(floors, [20, 20, 20]), 'header', out)
        lines = [line for line in out.getvalue().splitlines() if line.startswith('| k |')]
        if len(lines) != len(want) or any('| %s | engine | %s ' % w not in line for w, line in zip(want, lines)):
            print('FAIL %s:\n%s' % (what, out.getvalue()))
            failed += 1
        else:
            print('ok   %s' % what)
    # Another build's measures beside: each row gets every engine measure once
    # more, run with the other build, also where rows share one list of measures.
    class Other:
        label = 'start'
    shared = [Measure('engine', lambda ctx: 'this')]
    rows = [Row(key=k, title=k, floors=[], engines=shared) for k in ('a', 'b')]
    add_beside(rows, Other())
    names = [[e.name for e in r.engines] for r in rows]
    if names != [['engine', 'start: engine']] * 2 or rows[0].engines[1].run(None) != 'this':
        print('FAIL the other build\'s measures: %s' % names)
        failed += 1
    else:
        print('ok   the other build\'s measures are added once to each row')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
