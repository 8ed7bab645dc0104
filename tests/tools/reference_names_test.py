#!/usr/bin/env python3
"""The reference's name check (tools/check_reference_names.py) on small
references made here, against the names the engine registers (the built
lumaris-script-api given as the argument): each case says what the check must
report.

    reference_names_test.py SCRIPT_API_TOOL
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.normpath(os.path.join(HERE, '..', '..', 'tools', 'check_reference_names.py'))

# (what, the reference's hand-written text, exit code, names the output must name)
CASES = [
    ('registered functions, methods, callbacks and examples pass',
     'Call `Timer("Next", 1, nil)` or `sprite:SetXY(1, 2)`; `OnDefaultLoaded` comes after `load_level`; '
     'see `Log.html`, `data\\Texture\\a.png`, `C0FFFFFF`, `CursorDefault` and `Harbour`.\n'
     '```lua\nfunction Harbour(name) end\n```\n'
     '<!-- BEGIN CHECKED callbacks -->\n| `OnDefaultLoaded` | x |\n<!-- END CHECKED callbacks -->\n',
     0, []),
    ('a C++ function\'s name and a method no class has are reported',
     'Delayed calls (`DelayScriptFunctionCall`): check with the object\'s own methods (`IsDestroyed`), '
     'or `obj:IsGone()`, or `FontSettings(...)`.\n',
     1, ['"DelayScriptFunctionCall"', '"IsDestroyed"', '"IsGone"', '"FontSettings"']),
    ('the generated lists are not looked at',
     '<!-- BEGIN GENERATED classes -->\n`Whatever(x)`\n<!-- END GENERATED classes -->\n', 0, []),
]


def main():
    tool = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for what, text, code, names in CASES:
            path = os.path.join(work, 'script-api.md')
            with open(path, 'w', encoding='utf-8') as f:
                f.write('# Script reference\n\n' + text)
            run = subprocess.run([sys.executable, CHECK, tool, path], capture_output=True, text=True)
            missing = [n for n in names if n not in run.stdout]
            if run.returncode != code or missing or (code == 0 and run.stdout.strip()):
                failures += 1
                print(f'FAIL {what}: exit {run.returncode} (want {code}), missing {missing}\n{run.stdout}')
            else:
                print(f'ok   {what}')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
