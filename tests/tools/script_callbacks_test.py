#!/usr/bin/env python3
"""The callback check (tools/check_script_callbacks.py) on small trees made
here: each case writes a few sources and the reference's list, and says what
the check must report."""

import os
import sys

from check_tree import run_check

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.normpath(os.path.join(HERE, '..', '..', 'tools', 'check_script_callbacks.py'))


def reference(*names):
    rows = ''.join(f'| `{n}` | what it is for |\n' for n in names)
    return ('# Script reference\n\n`NotInTheList` is prose.\n\n<!-- BEGIN CHECKED callbacks -->\n'
            '| callback | when |\n|---|---|\n' + rows + '<!-- END CHECKED callbacks -->\n')


# (what, {file: text}, exit code, lines the output must hold)
CASES = [
    ('every call listed: the plain, template, method and wrapper forms',
     {'src/Base/App.cpp': 'void A() {\n  host.CallFunction("StartApplication");\n'
                          '  std::string s = host.CallFunction<std::string>("GetName", this, line);\n'
                          '  host.CallMethod(panel->Get(), "OnSceneStart");\n}\n',
      'src/Game/Level.cpp': 'void L() {\n  Callback<luabind::object>(ECall::Raise, mScript->value, "GetLogic");\n'
                            '  Call("OnDefaultUpdate", dt);\n}\n',
      'docs/script-api.md': reference('StartApplication', 'GetName', 'OnSceneStart', 'GetLogic',
                                      'OnDefaultUpdate')},
     0, []),
    ('a call the list misses is reported with its file and line',
     {'screens/Screen.cpp': 'void S() {\n\n  CallScriptFunctionIfDefined("ScreenDidShow", name);\n}\n',
      'docs/script-api.md': reference()},
     1, ['screens/Screen.cpp:3: the engine calls the script function "ScreenDidShow"']),
    ('a listed callback nobody calls is reported',
     {'src/Base/App.cpp': 'void A() { host.CallFunction("InitResources"); }\n',
      'docs/script-api.md': reference('InitResources', 'OnGone')},
     1, ['lists the callback "OnGone", which the engine never calls']),
    ('comments, names made at run time and other strings are no callbacks',
     {'media/Video.cpp': '// host.CallFunction("InComment");\n/* Call("InBlock"); */\n'
                         'void V() {\n  host.CallFunction(mEndAction);\n  Log("Call(\\"Quoted\\")");\n'
                         '  Schedule([name] { CallDelayed(name); }, "Timer");\n}\n',
      'docs/script-api.md': reference()},
     0, []),
    ('a Lua library function called by name is reported, listed or not: a script may replace it',
     {'src/Game/Screen.cpp': 'void S() {\n  host.CallFunction("collectgarbage", "collect");\n'
                             '  std::string t = host.CallFunction<std::string>("tostring", 1);\n}\n',
      'docs/script-api.md': reference('tostring')},
     1, ['src/Game/Screen.cpp:2: the engine calls Lua\'s library function "collectgarbage" by name',
         'src/Game/Screen.cpp:3: the engine calls Lua\'s library function "tostring" by name']),
    ('the runner is read too, tests are not',
     {'tools/runner/Run.cpp': 'void R() { host.CallFunction("RunnerHook"); }\n',
      'tests/unit/x/t.cpp': 'void T() { host.CallFunction("TestOnly"); }\n',
      'docs/script-api.md': reference()},
     1, ['tools/runner/Run.cpp:1: the engine calls the script function "RunnerHook"']),
    ('a reference without the list is an error of its own',
     {'src/Base/App.cpp': 'void A() { host.CallFunction("InitResources"); }\n',
      'docs/script-api.md': '# Script reference\n\n| `InitResources` | start |\n'},
     2, ['no list of callbacks']),
]


def run_case(files):
    return run_check(CHECK, files)


def main():
    failures = 0
    for what, files, code, lines in CASES:
        r = run_case(files)
        ok = r.returncode == code and all(line in r.stdout for line in lines) and (code != 0 or not r.stdout)
        if not ok:
            failures += 1
            print(f'FAILED: {what}: exit {r.returncode}\n{r.stdout}{r.stderr}')
    print(f'{len(CASES) - failures} of {len(CASES)} cases passed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
