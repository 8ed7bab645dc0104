#!/usr/bin/env python3
"""Generated lifecycle programs for the engine, run under the sanitizer build.

Each program is a seeded random sequence of the lifecycle operations that the
script reference (docs/script-api.md, generated from the bindings) documents:
every Create... function and script constructor, attaching, adding to a
sequence or object, playing, stopping, end flags, destroying, deleting,
removing, replacing pictures, switching and destroying screens, loading levels,
references dropped and collected, and the other methods of whatever a program
holds. A program is the runner's input file: one operation per line, each run
at its frame through `Op` (a pcall: a script error is expected, its object may
be gone). A program fails on a sanitizer report (AddressSanitizer, UBSan, a
leak with a frame in the engine), a signal or a hang; a failing program is
shrunk (delta reduction of its operation list) and saved with its seed.

Besides, kinds of script misuse (docs/testing.md): a sequence's clock run
from a script with end actions that delete, numbers past the int range given
to setters, classes (class 'Name') whose finalizers raise or make things,
library functions the engine may call replaced, the debug library's odd
options, and os.exit; a program that calls os.exit ends its start and may end
with its code, and every start's Log.html must end whole.

With --callbacks the engine's callbacks get bodies of the same operations
(every callback of the reference's table, the names programs give actions,
timers and end calls, proxies' finalizers, coroutines), besides errors raised
out of callbacks, answers of every type and the runner's input; the game
counts the callbacks, bodies and operations that ran (docs/testing.md).

  lifecycle.py --build build-asan [--programs N] [--seed S] [--jobs J]
               [--skip KIND,...] [--out DIR] [--shrink-max N]
               [--callbacks [--skip-callbacks NAME,...]]
  lifecycle.py --print SEED          writes the program of one seed
  lifecycle.py --kinds               lists the operation kinds and their weights
  lifecycle.py --build B --replay FILE [--shrink]   runs (and shrinks) a saved program

Program i of a run has the seed S + i; `--seed X --programs 1` runs that one
program again. Python's standard library only.
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# The script surface, read from the generated lists of the script reference.


class Call:
    """A function, constructor or method: its name, arguments [(name, type, optional)] and result class."""

    def __init__(self, name, args, result, description=""):
        self.name, self.args, self.result, self.description = name, args, result, description


def parse_type(text):
    text = text.strip()
    m = re.match(r"\[(\w+)\]\(#\w+\)(\?)?$", text)
    if m:
        return m.group(1), bool(m.group(2))
    return text, False


def parse_args(text):
    args = []
    for part in [p for p in text.split(", ") if p.strip()]:
        name, _, kind = part.partition(":")
        kind, optional = parse_type(kind)
        args.append((name.strip(), kind, optional or kind.endswith("?")))
    return args


def parse_result(text):
    kind, _ = parse_type(text)
    return kind if re.match(r"^[A-Za-z_]\w*$", kind) and kind not in ("number", "string", "boolean", "any",
                                                                         "iterator", "table") else None


class Api:
    """Classes (bases, constructors, methods) and global functions."""

    def __init__(self, path):
        text = open(path, encoding="utf-8").read()
        classes = text.split("<!-- BEGIN GENERATED classes -->")[1].split("<!-- END GENERATED classes -->")[0]
        functions = text.split("<!-- BEGIN GENERATED functions -->")[1].split("<!-- END GENERATED functions -->")[0]
        self.bases, self.constructors, self.own = {}, {}, {}
        for block in classes.split("\n### ")[1:]:
            name = block.split("\n", 1)[0].strip()
            self.bases[name] = re.findall(r"\[(\w+)\]\(#\w+\)", block.split("Based on ", 1)[1].split("\n")[0]) \
                if "Based on " in block else []
            self.constructors[name], self.own[name] = [], {}
            table = None
            for line in block.split("\n"):
                if line.startswith("| constructor"):
                    table = "constructor"
                elif line.startswith("| method"):
                    table = "method"
                elif line.startswith("| function of the class") or line.startswith("| property"):
                    table = None
                cells = [c.strip() for c in line.split("|")[1:-1]]
                if not table or len(cells) < 3 or not cells[0].startswith("`"):
                    continue
                call_name = cells[0].strip("`")
                if table == "constructor":
                    self.constructors[name].append(Call(name, parse_args(cells[1]), name, cells[2]))
                else:
                    self.own[name].setdefault(call_name, []).append(
                        Call(call_name, parse_args(cells[1]), parse_result(cells[2])))
        self.functions = {}
        for line in functions.split("\n"):
            cells = [c.strip() for c in line.split("|")[1:-1]]
            if len(cells) >= 3 and cells[0].startswith("`"):
                name = cells[0].strip("`")
                self.functions.setdefault(name, []).append(Call(name, parse_args(cells[1]), parse_result(cells[2])))
        # The callbacks the engine calls: name -> the classes of its arguments
        # (None for a plain value), from the reference's checked table.
        self.callbacks = {}
        table = text.split("<!-- BEGIN CHECKED callbacks -->")[1].split("<!-- END CHECKED callbacks -->")[0]
        for line in table.split("\n"):
            cells = [c.strip() for c in line.split("|")[1:-1]]
            if len(cells) >= 4 and cells[0].startswith("`"):
                args = re.sub(r"\([^)]*\)", "", cells[1])
                classes = []
                for part in [a for a in args.split(",") if a.strip()]:
                    m = re.search(r"`(\w+)\??`", part)
                    classes.append(m.group(1) if m and m.group(1) in self.bases else None)
                self.callbacks[cells[0].strip("`")] = classes
        self._methods = {}

    def methods(self, cls):
        """Every method of the class with its bases', the class's own overriding theirs."""
        if cls not in self._methods:
            found = {}
            for base in self.bases.get(cls, []):
                found.update(self.methods(base))
            found.update(self.own.get(cls, {}))
            self._methods[cls] = found
        return self._methods[cls]

    def is_a(self, cls, wanted):
        return cls == wanted or any(self.is_a(b, wanted) for b in self.bases.get(cls, []))

    def creatable(self):
        """The classes a script can make: by a constructor or a Create... function or method."""
        made = {c for c, ctors in self.constructors.items() if ctors}
        for name, calls in self.functions.items():
            if name.startswith("Create") or name == "load_level":
                made.update(c.result for c in calls if c.result)
        for cls in self.own:
            for name, calls in self.own[cls].items():
                if name.startswith("Create"):
                    made.update(c.result for c in calls if c.result)
        return made


# ---------------------------------------------------------------------------
# Operation kinds, by the name of the call.

KINDS = [  # kind, weight, names (a name ending in * is a prefix)
    ("create", 14, ["Create*"]),
    ("construct-entity", 4, []),  # an entity a script constructor makes outside the engine
    ("attach-element", 6, ["AttachElement"]),
    ("attach", 10, ["AttachTo", "AttachToGameObject", "AddElement", "RegisterGameObject", "UnregisterGameObject",
                    "SetParentElement", "RegisterParentInfo", "Detach", "SetFocusTo", "ReleaseFocus",
                    "AddParticleSystem", "AssignClippingRect", "RegisterPhysicsObject", "UnRegisterPhysicsObject",
                    "AddTask", "AddItem"]),
    ("play", 8, ["Play*", "Resume", "Go", "ScreenShow", "Rewind", "RestartVideo", "SetToStart", "SetToFinish",
                 "Seek", "SetOnFirstFrame", "SetOnLastFrame", "SetActive", "SetGeneration", "Update"]),
    ("stop", 5, ["Stop*", "Pause*", "ScreenHide", "Hide"]),
    ("end-flags", 5, ["SetDestroysOnEnd", "SetDestroyOnEnd", "SetEndAction", "SetCyclic", "SetLoop", "SetRepeat",
                      "SetAutoDestroy", "SetHideOnStop", "SetDuration", "SetLifeTime", "SetMode"]),
    ("destroy", 7, ["Destroy*", "ScreenDestroy", "Finish", "ReleaseTrack"]),
    ("delete", 5, ["DeleteObject", "DeleteParticleSystem", "DeleteMask", "RemoveElement", "RemoveObject",
                   "ResetParticleSystem", "EraseAllKeys", "RemoveAllItems", "RemoveState"]),
    ("delete-animation", 2, ["DeleteAnimation"]),
    ("replace-animation", 2, ["ReplaceAnimation"]),
    # DeleteAnimation, ReplaceAnimation or CreateObject of a picture another object
    # owns: one got from an object (GetAnimation, GetTexture, ...) or given to one.
    ("foreign-picture", 0, []),
    ("replace", 4, ["SetAnimation", "SetMesh", "SetMask", "SetTexture", "SetSprite*", "SetAnimRef",
                    "SetSelectSprite", "Resize", "SetOnTexture", "SetOffTexture", "SetNumbersTexture",
                    "SetBackgroundTexture", "SetFillTexture", "SetKnobTexture", "SetFont", "SetPhysicsWorld"]),
    ("screen", 3, ["SetCurrentScreen"]),
    ("level", 1.5, ["load_level"]),
    ("get", 8, []),       # any other call whose result is an object: the object goes into a slot
    ("other", 5, []),     # every other call
    ("drop", 5, []),      # a slot let go
    ("collect", 3, []),   # collectgarbage()
    ("setmetatable", 1, []),  # debug.setmetatable of one held object to another's class
    # Kinds of script misuse, each a statement of its own (see the tables below):
    ("seq-clock", 2, []),       # nested sequences' clocks run from a script, end actions that delete
    ("extreme", 4, []),         # NaN, infinities and numbers past the int range given to setters
    ("lua-class", 2, []),       # class 'Name' with a __finalize that raises or makes things
    ("replace-global", 1.5, []),  # library functions the engine may call replaced
    ("debug-options", 2, []),   # the debug library's odd options, hooks, metatables, environments
    ("os-exit", 0.07, []),      # os.exit with a code (one per program, in 4 to 5 % of them)
    ("file-gc", 1, []),         # a __gc on the file handles' metatable; files opened and dropped
    ("bound-init", 1.5, []),    # bound constructors (__init) called on odd selves
    ("close-finalizer", 1, []),  # values kept to the end whose finalizers make things as the game ends
    ("gc-alloc", 0.3, []),      # finalizers that allocate while the scripts' memory is at its bound
    ("debug", 1, []),  # the debug library's options, levels and changers on what the program holds
]
WEIGHTS = {k: w for k, w, _ in KINDS}
MISUSE_KINDS = ("seq-clock", "extreme", "lua-class", "replace-global", "debug-options", "os-exit", "file-gc",
                "bound-init", "close-finalizer", "gc-alloc")

# Programs with callbacks (--callbacks) have these kinds besides: a line that
# gives a callback an operation of its body, the runner's input over what the
# program placed, a callback called again from a script, a proxy whose
# finalizer is a callback, a coroutine that runs a callback's body (made, or
# resumed) and the players saved.
CALLBACK_KINDS = [
    ("body", 30), ("input", 10), ("trigger", 10), ("context", 8), ("reenter", 2), ("finalizer", 2),
    ("coroutine", 2), ("save", 1),
]
# Calls on what a callback runs among: the screen whose callback it is (This),
# the current screen, the level, the callback's first argument, what a slot
# holds, and Last, the value the operation around the callback works on (such
# calls outside bodies mark their value with Use): focus moved, screens
# switched, hidden, shown and destroyed, entities stopped, moved between
# parents and destroyed.
CONTEXT_CALLS = ["SetFocusTo(%s)", "ReleaseFocus(%s)", "GM:SetCurrentScreen(%s)", "%s:Destroy()",
                 "%s:ScreenDestroy()", "%s:DestroySelf()", "%s:ScreenHide()", "%s:ScreenShow()", "%s:Stop()",
                 "%s:Go()", "%s:Hide()", "%s:Detach()", "%s:AttachTo(%s)", "GM:GetCurrentScreen():AttachElement(%s)",
                 "S[%d] = %s"]
CONTEXT_VALUES = ["This", "GM:GetCurrentScreen()", "S[%d]", "(select(1, ...))", "play_field",
                  "play_field:GetLevelScreen()", "Last", "Last"]
# The weights of a body's operations: the kinds that change what the engine
# holds count more than the reading calls (a body runs inside the engine: what
# it destroys, switches and moves is what the engine may still be holding).
BODY_WEIGHTS = {"create": 10, "construct-entity": 2, "attach-element": 2, "attach": 4, "play": 2, "stop": 3,
                "end-flags": 2, "destroy": 8, "delete": 4, "delete-animation": 1, "replace-animation": 1,
                "foreign-picture": 0, "replace": 1, "screen": 8, "level": 4, "get": 2, "other": 2, "drop": 4,
                "collect": 5, "setmetatable": 0.5, "seq-clock": 3, "extreme": 2, "lua-class": 3,
                "replace-global": 2, "debug-options": 2, "debug": 0.5, "os-exit": 0.15,
                "file-gc": 1, "bound-init": 1, "close-finalizer": 1, "gc-alloc": 0.3, "raise": 8, "result": 4, "argument": 6,
                "trigger": 8,
                "context": 14, "reenter": 5, "finalizer": 2, "coroutine": 2, "save": 2}
# Calls that make the engine call callbacks at once or soon: a find, a tool,
# the tracking of the object under the mouse, levels and scripted screens made
# and made current, the focus moved, timers and garbage collected.
TRIGGERS = ['play_field:OnObjectFound(play_field:GetObject("shell"))',
            'play_field:OnObjectFound(play_field:GetObject("star"))',
            'play_field:OnToolFound("t", play_field:GetObject("star"))', "play_field:UpdateObjectUnderMouse()",
            'load_level("Cove", "data/Scripts/Levels/Cove.lua")',
            'GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/Screens/Scripted.lua", "CScripted"))',
            "GM:SetCurrentScreen(GM:GetCurrentScreen())", "SetFocusTo(GM:GetCurrentScreen())",
            "ReleaseFocus(GM:GetCurrentScreen())", 'Timer("%s", 0.05)', 'GTimerDoString("%s()", 0.1)',
            "collectgarbage()"]
# Callbacks that come often (every frame of a level or a scripted screen, at
# each level and screen made, at each screen switch): programs give some of
# them bodies, besides the names of actions and a few others.
FREQUENT_CALLBACKS = ["OnDefaultUpdate", "OnDefaultMouseMove", "OnUpdateCursorOverObject", "Cove", "CScripted",
                      "OnDefaultGainFocus", "OnDefaultLostFocus", "OnDefaultBeforeDestroy", "OnDefaultDestroy",
                      "ScreenDidFinish", "OnDefaultLoaded", "OnSceneStart", "GetAdditionalLogic", "CreateFlyAnim",
                      "OnObjectMouseDown", "OnDefaultObjectMouseEnter", "OnDefaultObjectMouseLeave"]
# A body's operations: every kind above but the input, and besides an error
# raised out of the callback (of every type of error value), an answer for the
# callback (of every type), and an argument of the callback taken into a slot.
BODY_KINDS = ("raise", "result", "argument")  # weights: BODY_WEIGHTS
# The kinds that end a run with callbacks: the bodies of the callbacks of the
# shut-down (exit-callbacks), and those of the finalizers of what the scripts
# still hold, which run while the game ends (exit-finalizers). Left out, the run
# ends with Quieten(...), after which those bodies no longer run.
END_KINDS = ("exit-callbacks", "exit-finalizers")
CALLBACK_NAMES = {k for k, _ in CALLBACK_KINDS} | set(BODY_KINDS) | set(END_KINDS)
ALL_KINDS = set(WEIGHTS) | CALLBACK_NAMES

# The callbacks of programs with callbacks, besides the reference's table: the
# names programs give actions, end calls, timers, finalizers and coroutines,
# and the class functions the engine calls by the names the game's files define.
ACTION_NAMES = ["Cb%d" % i for i in range(1, 9)] + ["OnEnd"]
CLASS_FUNCTIONS = {"Cove": [None], "CScripted": [None, "CScriptedGameScreen"],
                   "CPanel": [None, "CScriptedGameScreen"], "CInventory": [None, "CScriptedGameScreen"]}
# Callbacks the engine calls while it starts, before a program's first frame:
# their bodies are given by lines of frame 0, which the game runs at its start.
START_CALLBACKS = {"InitResources", "StartApplication", "RegisterConsoleCommands"}
# Groups of callbacks that --skip-callbacks names at once.
CALLBACK_GROUPS = {
    "focus": ["OnDefaultGainFocus", "OnDefaultLostFocus"],
    "destroy": ["OnDefaultBeforeDestroy", "OnDefaultDestroy", "ScreenDidFinish"],
    "start": sorted(START_CALLBACKS),
}
# Calls whose name argument names a callback, and whose object argument is the
# object whose method it is.
CALLBACK_SETTERS = {"SetAction", "SetEventHandlerOnEnter", "SetEventHandlerOnLeave", "SetEndAction", "PlayMusic",
                    "Timer", "TimerDoString", "GTimerDoString"}
# Error values of every type, and errors of every kind: raised by Lua, by a
# binding, by a too deep recursion, by a yield outside a coroutine; a value
# whose tostring raises or gives no string. (Not the scripts' memory bound: a
# script needs half a gigabyte and seconds to reach it, in every frame a hang.)
RAISES = ['error("raised")', "error({})", "error()", "error(nil, 0)", "error(12)", "error(true)",
          "error(newproxy(true))", "error(CreateSpriteEntity())", "error(S[%d])", "error(coroutine.create(print))",
          'error(setmetatable({}, { __tostring = function() error("again") end }))',
          "error(setmetatable({}, { __tostring = function() return CreateSpriteEntity() end }))",
          "local f = nil f()", "local t = {} return t.a.b", 'CreateSpriteEntity():SetXY("a", "b")',
          "local function f() return f() + 1 end return f()", "coroutine.yield()"]
# Answers of every type.
RESULTS = ["nil", "false", "true", "0", "-1", "0 / 0", "1e300", '"x"', "{}", "S[%d]", "Logic", "H",
           "CreateSpriteEntity()", "newproxy(true)", "Vector(1, 2)", "GM:GetCurrentScreen()"]
# The runner's input: where the programs place things (their coordinates and
# pictures of 16 to 96 pixels; the level's objects), keys (Enter, Escape, F11,
# the console's key, Tab, a letter, Space).
INPUT_X = [5, 20, 40, 105, 120, 210, 230, 305, 330, 410, 430, 520]
INPUT_Y = [5, 20, 40, 105, 120, 305, 330, 360, 520]
INPUT_KEYS = [13, 27, 122, 192, 9, 65, 32]


class Raw(str):
    """A line of a program as the runner reads it, without its frame."""

# Calls that reach outside the game (the desktop, the user's folders, a browser),
# end or block the run, or change the window: left out of every program.
EXCLUDED = {
    "OpenUrlFromFile", "SetSystemWallpaper", "SetSystemScreenSaver", "SaveResourceIntoMyDocumetsFolder",
    "SaveResourceIntoMyMusicFolder", "SaveResourceIntoMyPicturesFolder", "Exit", "PerformExit", "Minimize",
    "BlockExecution", "RunFile", "SetFullScreen", "SetWidescreen", "ReloadTextures", "PreCacheDirectory",
    "OpenLevelEditor", "SetNumWorkerThreads", "PrintEntityHierarchy", "SetStringTable", "ParseToolsDirectory",
    "SetMaxSizeDDS", "SetMaxSizeJPG", "SetMaxSizePNG", "SetThreadResourceLoadDelay", "RunnerAttachPack",
}


_KIND_OF_NAME = {}


def kind_of(call):
    # Asked for every method of every held object at each step: the answer
    # for a name is looked up once.
    name = call.name
    if name not in _KIND_OF_NAME:
        _KIND_OF_NAME[name] = next((kind for kind, _, names in KINDS for n in names
                                    if name == n or (n.endswith("*") and name.startswith(n[:-1]))), None)
    return _KIND_OF_NAME[name] or ("get" if call.result else "other")


# ---------------------------------------------------------------------------
# Values for arguments.

PICTURES = ["data/Texture/lantern.png", "data/Texture/spark.png", "data/Texture/map.png", "data/Texture/key.png"]
STRINGS = {  # argument name: choices
    "font": ["data/Font/pixel.fnt"], "sprite": ["sparkSprite", "lanternSprite", ""],
    "up": ["lanternSprite"], "over": ["sparkSprite"], "down": ["lanternSprite"],
    "texture": PICTURES + ["texLantern"], "videoFile": ["data/Video/frames.ogv"],
    "movieFile": ["data/Video/frames.ogv"], "soundFile": ["", "data/Sounds/chime.wav"],
    "color": ["0xFF80FF80", "0x80FFFFFF"], "class": ["CScripted"], "name": ["a", "b", "shell", "star"],
    "methodName": ["OnEnd"], "functionName": ["OnEnd"], "target": ["a", "a.b"], "parentName": ["a", "b"],
    "path": ["lifecycle_state.xml"], "text": ["hello", ""], "key": ["hello"], "textId": ["hello"],
    "value": ["1", "x"], "tag": ["t"], "chunk": ["OnEnd()"],
}
CALL_STRINGS = {  # (call, argument): choices
    ("CreateParticleSystemEntity", "file"): ["data/Particles/sparkle.psi"],
    ("AddParticleSystem", "file"): ["data/Particles/sparkle.psi"],
    ("CreateScriptedScreen", "file"): ["data/Scripts/Screens/Scripted.lua"],
    ("load_level", "file"): ["data/Scripts/Levels/Cove.lua"], ("load_level", "name"): ["Cove"],
    ("CLevelScreen", "file"): ["data/Scripts/Levels/Cove.lua"], ("CLevelScreen", "name"): ["Cove"],
    ("CreateSoundEntity", "name"): ["click", "nothing"], ("CreateVoiceEntity", "name"): ["chime"],
    ("CreateMusicEntity", "name"): ["tune"], ("CreateAmbientSoundEntity", "name"): ["sea"],
    ("PlaySound", "name"): ["click"], ("PlayMusic", "name"): ["tune"], ("PlayAmbientSound", "name"): ["sea"],
    ("StopMusic", "name"): ["tune"], ("StopAmbientSound", "name"): ["sea"], ("SetAnimRef", "name"): ["sparkAnim"],
    ("GetAnimation", "name"): ["sparkAnim"], ("CreateAnimationByRef", "name"): ["sparkAnim"],
    ("SetMask", "file"): PICTURES, ("SetCustomCursor", "name"): ["sparkAnim"],
    ("Timer", "functionName"): ["OnEnd"], ("Log", "text"): ["x"],
}
NUMBERS = [  # argument-name pattern, choices
    (r"^(x|y|x1|y1|x2|y2|px|py|hx|hy|dx|dy)$", [0, 10, 100, 300, 512]),
    (r"^(w|h|width|height|frameWidth|frameHeight|size)$", [16, 32, 64]),
    (r"^(frames|columns|rows|count)$", [1, 2, 4]),
    (r"^(fps|speed)$", [0, 1, 8, 30]),
    (r"^(z|opacity|volume|value|threshold|alpha|rate)$", [0, 0.5, 1]),
    (r"(duration|delay|time|seconds|from|to|start|finish|dt)$", [0, 0.1, 0.5, 2]),
    (r"^(index|frame|vertex|position|track|type|mode|state|id|group|tag|corner|alignment)$", [0, 1, 2, 4, -1]),
    (r"(scale|scaleX|scaleY)$", [0.5, 1, 2]),
    (r"angle", [0, 1.5]),
]


def lua_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


# ---------------------------------------------------------------------------
# Kinds of script misuse: statements written whole, not calls of the reference.

# seq-clock: three nested sequences TOP > OUTER > INNER (each a slot). INNER's
# clock is put past a shortened duration (PlayFrom, then SetDuration), so the
# next update of INNER ends it, and that update is run from the script: Rewind
# or PlayFrom on INNER itself or on a sequence that walks it (Play runs no
# update, for contrast). The end action (the global SeqEnd, or a callback of
# the program) deletes INNER, OUTER (the walker), TOP, or lets go of an OUTER
# the script owns (never attached) and collects garbage.
SEQ_CLOCKS = ["%(c)s:Rewind(0.5)", "%(c)s:Rewind(true)", "%(c)s:PlayFrom(0)", "%(c)s:PlayFrom(0.1, 0.3)",
              "%(b)s:Rewind(0.5)", "%(b)s:PlayFrom(0)", "%(b)s:Rewind(0)", "%(a)s:Rewind(0.5)", "%(a)s:PlayFrom(0)",
              "%(c)s:Play()", "%(b)s:Play()", "%(c)s:Update(0)", "%(b)s:Update(0.5)"]
SEQ_ENDS = ["%(b)s:RemoveElement(%(c)s)", "%(a)s:RemoveElement(%(b)s)", "%(c)s:Destroy()", "%(b)s:Destroy()",
            "%(b)s = nil collectgarbage()", "%(a)s = nil %(b)s = nil collectgarbage()", "%(a)s:Destroy()",
            "GM:SetCurrentScreen(CreateScreen())", "%(c)s:Rewind(0.5)", "%(b)s:PlayFrom(0)", 'error("end")']
# extreme: the numbers, and the setters whose integer arithmetic they reach
# besides every call the generator knows with an argument of a size, a
# position, a rectangle or a count (EXTREME_ARGS).
EXTREMES = ["0 / 0", "1 / 0", "-1 / 0", "2^31", "-2^31 - 1", "2^64", "65536", "3e9", "-3e9", "2^53"]
EXTREME_ARGS = re.compile(r"^(x|y|x1|y1|x2|y2|px|py|hx|hy|dx|dy|w|h|width|height|frameWidth|frameHeight|size|"
                          r"frames|columns|rows|count|index|frame|vertex|position|length|layer|offset|spacing|"
                          r"tracking|lineSpacing|steps|z|u|v|corner|alignment|track|id|state|tag|mode|levels)$")
EXTREME_TARGETS = [  # (what to make, the calls on it: %(s)s the slot, %(n)s an extreme number)
    ("CreateCompositionSequence()", ["%(s)s:SetClippingRect(%(n)s, %(n)s, %(n)s, %(n)s)",
                                     "%(s)s:SetClippingRect(0, %(n)s, 100, 100)"]),
    ('CreateTextEntity("data/Font/pixel.fnt", "hello")', ["%(s)s:EnableClipping(%(n)s, %(n)s, %(n)s, %(n)s)",
                            "%(s)s:EnableClipping(0, %(n)s, 100, 100)", '%(s)s:SetText("hello")'
                            " %(s)s:EnableClipping(0, %(n)s, 100, 100)"]),
    ("CreateCreditsText()", ["%(s)s:SetRect(%(n)s, %(n)s, %(n)s, %(n)s)", "%(s)s:SetRect(0, %(n)s, 100, 100)"]),
    ('CreateVideoEntity("data/Video/frames.ogv", "", false)',
     ["%(s)s:SetSoftSizeXY(%(n)s, %(n)s) %(s)s:SetSoftEdges(true) %(s)s:PlayVideo()",
      "%(s)s:SetSoftEdges(true) %(s)s:SetSoftSizeXY(%(n)s, %(n)s) %(s)s:PlayVideo()"]),
    ("CreateMovieEntity()", ['%(s)s:SetSoftSizeXY(%(n)s, %(n)s) %(s)s:SetSoftEdges(true) '
                             '%(s)s:PlayMovie("data/Video/frames.ogv", "")',
                             '%(s)s:PlayMovie("data/Video/frames.ogv", "") %(s)s:SetSoftEdges(true) '
                             '%(s)s:SetSoftSizeXY(%(n)s, %(n)s)']),
]
# lua-class: a class of the program (luabind's class 'Name', made once a run)
# whose __finalize raises, makes entities or screens, makes more instances
# (one more, or two until a bound), exits, or with callbacks runs a callback's body.
LUA_CLASSES = {
    "LcBoom": 'error("boom")', "LcTable": "error({})", "LcValue": "error(CreateSpriteEntity())",
    "LcSprite": "CreateSpriteEntity():AttachTo(GM:GetCurrentScreen())",
    "LcScreen": "GM:SetCurrentScreen(CreateScreen())", "LcHeld": "S[1] = CreateSpriteEntity()",
    "LcLevel": 'load_level("Cove", "data/Scripts/Levels/Cove.lua")',
    "LcMore": "LcMore()", "LcTwice": "LcN = (LcN or 0) + 1 if LcN < 2000 then LcTwice() LcTwice() end",
    "LcCollect": "collectgarbage()",
}
# replace-global: what the engine may call by name, replaced (the paths the
# game restores, GameInit.lua's Replaceable) with raising, memory-hungry (once),
# yielding or non-function values. (Not one that calls itself: as a tail call
# it loops for good, else it recurses 20,000 deep at every call and each
# error's traceback over that stack takes seconds; the raises of callbacks
# have a too deep recursion already.)
REPLACED = ["debug.traceback", "debug.getinfo", "tostring", "tonumber", "print", "collectgarbage", "error", "pcall",
            "xpcall", "type", "select", "unpack", "next", "pairs", "ipairs", "rawget", "setmetatable",
            "getmetatable", "loadstring", "require", "assert", "string.format", "string.rep", "string.sub",
            "table.concat", "table.insert", "coroutine.create", "coroutine.wrap", "coroutine.resume", "os.getenv",
            "io.write", "debug", "string", "coroutine", "table"]
REPLACEMENTS = ['function() error("replaced") end', "function() error({}) end", "function() error() end",
                "function() return {} end", "function() end",
                "coroutine.yield", "5", '"x"', "{}", "true", "nil",
                'setmetatable({}, { __call = function() error("called") end })',
                "HUNGRY"]
# debug-options: each guarded by whether the library has the function.
DEBUG_LEVELS = ["0", "1", "2", "3", "50", "-1", "2^31", "0 / 0", "1 / 0", "print", "CreateSpriteEntity", "Op",
                '"x"', "nil", "{}"]
DEBUG_OPTIONS = ['">S"', '">L"', '">f"', '">u"', '">n"', '">l"', '">"', '">Sl"', '">flnSu"', '"S"', '"flnSu"', '""',
                 '"x"', '"ff"', '"\\0S"', 'string.rep("S", 300)', "5", "nil"]
COROUTINES = ["coroutine.create(print)", "coroutine.create(function() coroutine.yield() end)",
              "LcCo()", "coroutine.running()", "coroutine.wrap(print)"]
HOOKS = ['function() HookCalls = HookCalls + 1 if HookCalls % 37 == 0 then error("hook") end end',
         "function() HookCalls = HookCalls + 1 if HookCalls % 53 == 0 then collectgarbage() end end",
         "function() HookCalls = HookCalls + 1 if HookCalls % 97 == 0 then CreateSpriteEntity() end end",
         "function() HookCalls = HookCalls + 1 if HookCalls % 41 == 0 then coroutine.yield() end end",
         "function() HookCalls = HookCalls + 1 if HookCalls > 3000 then debug.sethook() end end", "nil", "5"]
HOOK_MASKS = ['"c"', '"r"', '"l"', '"crl"', '""', '"x"']
HOOK_COUNTS = ["", ", 0", ", 1", ", 100", ", -1", ", 2^31", ", 0 / 0"]
ENGINE_VALUES = ["S[%d]", "GM", "play_field", "CreateSpriteEntity", "GM.GetCurrentScreen", "print", "Vector(1, 2)",
                 "GM:GetCurrentScreen()", "coroutine.create(print)", "function() return S end"]
# os-exit: a code (Lua's os.exit(code) ends the process: 256 is 0 and -1 is
# 255 to the system), from a chunk run later, the top, a finalizer, or with
# callbacks a callback's body; a proxy whose finalizer logs, raises or makes a
# screen is alive then. A program exits with its code or ends as usual (0).
EXIT_CODES = [0, 5, 7, 42, 99, 200, -1, 256]
EXIT_FINALIZERS = ['Log("finalized")', 'error("finalized")', "GM:SetCurrentScreen(CreateScreen())"]
# Where os.exit is called besides: a callback of the start (a body given at
# frame 0: the program leads its start), a debug hook's body, a file handle's
# __gc, a coroutine, an xpcall's message handler, right after the players or a
# CGameState were saved. %(c)s the code, %(s)s a slot.
EXIT_PLACES = {
    "hook": ['if debug.sethook then debug.sethook(function() os.exit(%(c)s) end, "", 1) end local x = 1',
             'if debug.sethook then debug.sethook(function() pcall(os.exit, %(c)s) end, "c") end print()',
             'if debug.sethook then debug.sethook(function() os.exit(%(c)s) end, "l") end for i = 1, 3 do end'],
    "file-gc": ['getmetatable(io.stdout).__gc = function() os.exit(%(c)s) end io.open("app.ini") collectgarbage()',
                'getmetatable(io.stdout).__gc = function(f) f:close() os.exit(%(c)s) end '
                'for i = 1, 3 do io.open("app.ini") end'],
    "coroutine": ["coroutine.wrap(function() os.exit(%(c)s) end)()",
                  "local co = coroutine.create(function() coroutine.yield() os.exit(%(c)s) end) "
                  "coroutine.resume(co) coroutine.resume(co)",
                  "%(s)s = coroutine.create(function() pcall(os.exit, %(c)s) end)", 
                  "coroutine.wrap(function() coroutine.wrap(function() os.exit(%(c)s) end)() end)()"],
    "xpcall": ['xpcall(function() error("x") end, function(m) os.exit(%(c)s) end)',
               "xpcall(function() local t = nil return t.x end, function() pcall(os.exit, %(c)s) end)",
               "xpcall(error, function() xpcall(error, function() os.exit(%(c)s) end) end)"],
    "save": ["GM:SavePlayers() os.exit(%(c)s)",
             'local st = CGameState("lifecycle_state.xml") st:SetState("a", "b") st:Save("lifecycle_state.xml") '
             "os.exit(%(c)s)",
             'GM:AddPlayer("P") GM:SetCurrPlayer("P") GM:SavePlayers() os.exit(%(c)s)'],
}
# The callbacks of the start an os.exit may come from (frame 0 bodies).
EXIT_START = ["StartApplication", "InitResources", "RegisterConsoleCommands"]


def exit_codes(text):
    """The exit codes a program's text may end with: 0. The runner answers a
    script's os.exit by ending the game in order and gives its own status,
    never the script's code; a process ended from inside the game gives 4.
    The game's code it prints (game_codes)."""
    return {0}


def game_codes(text):
    """(the codes of the program's os.exit calls, whether one must come: an
    os.exit of a callback of the start). The runner prints the game's code
    ("game exit code: C") when a script called os.exit; it must be one of these."""
    return ({int(c) for c in re.findall(r"os\.exit(?:\(|, )(-?\d+)\)", text)},
            bool(re.search(r"^0 lua .*-- os-exit start$", text, re.M)))


# file-gc: what the __gc a program puts on the file handles' metatable does
# (f the handle, %(s)s a slot: the handle handed back), and how files are
# opened and dropped (%(n)s of them); the collector runs the __gc at any step.
FILE_GC_BODIES = ['error("gc")', "error({})", "CreateSpriteEntity():AttachTo(GM:GetCurrentScreen())",
                  'GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/Screens/Scripted.lua", "CScripted"))',
                  'load_level("Cove", "data/Scripts/Levels/Cove.lua")', "GM:SetCurrentScreen(CreateScreen())",
                  "%(s)s = f", '%(s)s = f f:read("*l")', "f:close()", "io.close(f)", "io.input(f)",
                  'f:seek("set", 0) %(s)s = f:read(1)', "collectgarbage()", 'io.open("app.ini")', "%(s)s = Sprite()",
                  "Kept[#Kept + 1] = f", "setmetatable({}, { __mode = \"k\" })[f] = true", "EXIT"]
FILE_OPENS = ['local f = io.open("app.ini")', 'local f = io.open("data/Scripts/Constants.lua")',
              "local f = io.tmpfile()", 'local it = io.lines("app.ini")', 'local f = io.open("app.ini") f:read(1)']
FILE_COUNTS = [1, 1, 3, 20, 200]
FILE_LATER = ['%(s)s:read("*a")', "%(s)s:close()", "io.close(%(s)s)", "io.input(%(s)s) io.read()",
              "io.output(%(s)s) io.write(\"x\")", "%(s)s:lines()()", "%(s)s = nil collectgarbage()"]
# bound-init: the odd selves a bound class's constructor is called on (%(s)s a
# slot; %(o)s an object of the class already made), and what a Lua class based
# on a bound class does to its self before the base's __init.
ODD_SELVES = ["nil", "5", "0 / 0", '"x"', "{}", "%(s)s", "CreateSpriteEntity()", "Vector(1, 2)", "%(o)s",
              "%(C)s", "GM", "play_field", "newproxy(true)", "coroutine.create(print)", "print"]
SELF_REPLACED = ["self = nil", "self = 5", "self = {}", 'self = "x"', "self = %(s)s", "self = CreateSpriteEntity()",
                 "self = Vector(1, 2)", "%(C)s.__init(self%(a)s)", "self = %(C)s", "setmetatable(self, nil)",
                 "self = newproxy(true)", ""]
# Classes scripts get from the engine (no constructor: __init is nil or not
# theirs), besides every class with one.
BOUND_INIT_EXTRA = ["SpriteEntity", "CEntity", "CGameObject", "CScreenEx", "CTextEntity"]
# close-finalizer: what a finalizer of a value kept to the end (Kept) does
# while the game ends.
CLOSE_BODIES = ['GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/Screens/Scripted.lua", "CScripted"))',
                'load_level("Cove", "data/Scripts/Levels/Cove.lua")',
                "CreateSpriteEntity():AttachTo(GM:GetCurrentScreen())", "Kept[#Kept + 1] = Sprite()",
                'Kept[#Kept + 1] = CreateScriptedScreen("data/Scripts/Screens/Scripted.lua", "CScripted")',
                "GM:SetCurrentScreen(CreateScreen())",
                "local p = newproxy(true) getmetatable(p).__gc = function() GM:SetCurrentScreen("
                'CreateScriptedScreen("data/Scripts/Screens/Scripted.lua", "CScripted")) end Kept[#Kept + 1] = p',
                "GM:SavePlayers()", 'error("close")', "collectgarbage()", "EXIT"]
# gc-alloc: what a finalizer allocates (%(s)s a slot), run while the scripts'
# memory is at its bound (Fill, in the game whose app.ini lowers the bound).
GC_ALLOCS = ["local t = {} for i = 1, 5000 do t[i] = {i} end", 'local s = ("y"):rep(1048576)',
             '%(s)s = ("z"):rep(65536)', "CreateSpriteEntity()", "%(s)s = Sprite()",
             '%(s)s = CreateScriptedScreen("data/Scripts/Screens/Scripted.lua", "CScripted")',
             "local c = coroutine.create(print) coroutine.resume(c)", 'error(("e"):rep(100000))',
             "local p = newproxy(true) getmetatable(p).__gc = function() local t = {} for i = 1, 1000 do t[i] = {} "
             "end end", "%(s)s = Fill()", 'Log(("l"):rep(100000))', "local t = {} for i = 1, 100 do t[i] = "
             "newproxy(true) end", "Vector(1, 2)", 'load_level("Cove", "data/Scripts/Levels/Cove.lua")',
             "collectgarbage()"]
GC_HOLDERS = ["local p = newproxy(true) getmetatable(p).__gc = function() %(b)s end ps[i] = p",
              "ps[i] = %(L)s()", 'ps[i] = io.open("app.ini")']
# The game of programs with gc-alloc: its app.ini lowers the scripts' memory
# bound to this (MB), so that filling it takes little time.
GC_ALLOC_BOUND_MB = 32
GC_ALLOC_MARK = re.compile(r"-- (body )?gc-alloc$", re.M)


class Program:
    """One generated program: its operations as (frame, kind, Lua statement)."""

    SLOTS = 24

    def __init__(self, api, seed, skip=(), callbacks=None):
        self.api, self.rng, self.skip = api, random.Random(seed), set(skip)
        self.slots = {}  # slot -> class the program last put there
        self.foreign = set()  # slots holding a picture another object owns
        self.made = set()  # every class it put into a slot
        self.ops = []
        self._calls = self._index()
        # With callbacks: name -> argument classes of every callback that may
        # get a body; the callbacks given bodies; the kinds of the bodies' operations.
        self.callbacks = callbacks
        self.bodies, self.body_kinds = set(), set()
        if callbacks is not None:
            # Fewer slots: a callback's operations meet what the program's other
            # operations made and will destroy more often.
            self.SLOTS = 10

    def _index(self):
        """Calls by kind: (receiver class or None, call)."""
        calls = {}
        for name, overloads in self.api.functions.items():
            if name not in EXCLUDED:
                for call in overloads:
                    calls.setdefault(kind_of(call), []).append((None, call))
        for cls, ctors in self.api.constructors.items():
            for call in ctors:
                kind = "create"
                if cls == "CLevelScreen":
                    kind = "level"
                elif re.search(r"not (yet )?in (the engine|it|the entity list)", call.description):
                    kind = "construct-entity"
                calls.setdefault(kind, []).append(("new", call))
        return calls

    # Receivers: what the program holds, and the engine's own globals.
    FIXED = {"GM": "CGameManager", "play_field": "CPlayField", "APP": "GameApp", "MouseHolder": "CMouseHolder",
             "GM:GetCurrentScreen()": "CScreenEx"}

    def receivers(self):
        found = [("S[%d]" % s, c) for s, c in sorted(self.slots.items())]
        return found + list(self.fixed().items())

    def fixed(self):
        """The engine's globals; with callbacks also This, the screen of the scripted
        screen whose callback ran last (GameInit.lua)."""
        if self.callbacks is None:
            return self.FIXED
        if not hasattr(self, "_fixed"):
            self._fixed = dict(self.FIXED, This="CScriptedGameScreen")
        return self._fixed

    def value(self, call, name, kind, optional):
        rng = self.rng
        if kind == "number" and getattr(self, "extreme_now", False) and EXTREME_ARGS.match(name) and \
                rng.random() < self.extreme_now:
            self.extremes_given += 1
            return rng.choice(EXTREMES)
        if kind == "number":
            for pattern, choices in NUMBERS:
                if re.search(pattern, name, re.I):
                    return repr(rng.choice(choices))
            return repr(rng.choice([0, 1, 2, 0.5, 10]))
        if kind == "string" and self.callbacks is not None and call.name in CALLBACK_SETTERS and (
                name in ("functionName", "methodName", "chunk") or name == "name" and call.name.startswith("Set")):
            # A callback of the program: a name, or a chunk that calls one.
            target = rng.choice(ACTION_NAMES)
            return lua_string(target + "()" if name == "chunk" else target)
        if kind == "any" and self.callbacks is not None and call.name in CALLBACK_SETTERS and rng.random() < 0.8:
            return "H"  # the object whose method the callback is
        if kind == "string":
            choices = CALL_STRINGS.get((call.name, name)) or STRINGS.get(name) or (
                PICTURES if name in ("file", "picture", "texture") else ["a"])
            return lua_string(rng.choice(choices))
        if kind == "boolean":
            return rng.choice(["true", "false"])
        held = [("S[%d]" % s, c) for s, c in self.slots.items()]
        if kind == "any":  # mostly an entity (AttachElement takes any value and wants one)
            entities = [e for e, c in held if self.api.is_a(c, "CEntity")]
            pool = entities if entities and rng.random() < 0.7 else [e for e, _ in held]
            return rng.choice(pool or ["nil"]) if rng.random() < 0.9 else "nil"
        fitting = [e for e, c in held + list(self.fixed().items()) if self.api.is_a(c, kind)]
        if fitting and rng.random() < 0.92:
            return rng.choice(fitting)
        if kind == "Vector":
            return "Vector(%d, %d)" % (rng.choice([0, 100, 300]), rng.choice([0, 100, 300]))
        if kind == "Rect":
            return "Rect(0, 0, 32, 32)"
        return "nil"

    # Calls that delete a picture or make an object own it.
    PICTURE_TAKERS = ("DeleteAnimation", "ReplaceAnimation", "CreateObject")

    def call_text(self, receiver, call):
        args = [self.value(call, n, k, o) for n, k, o in call.args]
        if call.name in self.PICTURE_TAKERS:
            for (_, kind, _), arg in zip(call.args, args):
                m = re.match(r"S\[(\d+)\]$", arg)
                if kind == "CAnimation" and m:
                    slot = int(m.group(1))
                    if slot in self.foreign:
                        self.taken_foreign = True
                    elif call.name != "DeleteAnimation":
                        self.foreign.add(slot)  # given away: from now on another object's
        args = ", ".join(args)
        if receiver == "new":
            return "%s(%s)" % (call.name, args)
        if receiver is None:
            return "%s(%s)" % (call.name, args)
        return "%s:%s(%s)" % (receiver, call.name, args)

    def store(self, text, result, got=False):
        if not result:
            return text
        slot = self.rng.randrange(1, self.SLOTS + 1)
        self.foreign.discard(slot)
        if got and result == "CAnimation":
            self.foreign.add(slot)
        # A screen's or play field's CreateObject makes the factory's CGameObject.
        self.slots[slot] = "CGameObject" if result == "CGameObjectBase" else result
        self.made.update((result, self.slots[slot]))
        return "S[%d] = %s" % (slot, text)

    def method_ops(self, kind):
        """(receiver expression, call) of every held object's methods of the kind."""
        found = []
        for expr, cls in self.receivers():
            for name, overloads in self.api.methods(cls).items():
                if name in EXCLUDED:
                    continue
                for call in overloads:
                    if kind_of(call) == kind:
                        found.append((expr, call))
        return found

    def one(self, kind=None):
        rng = self.rng
        if kind is None:
            kinds = [(k, w) for k, w in WEIGHTS.items() if k not in self.skip]
            if self.callbacks is not None:
                kinds += [(k, w) for k, w in CALLBACK_KINDS if k not in self.skip]
            kind = rng.choices([k for k, _ in kinds], [w for _, w in kinds])[0]
        if kind in CALLBACK_NAMES:
            return self.callback_op(kind)
        if kind in MISUSE_KINDS:
            return self.misuse(kind)
        if kind == "drop":
            if not self.slots:
                return None
            slot = rng.choice(sorted(self.slots))
            del self.slots[slot]
            self.foreign.discard(slot)
            return kind, "S[%d] = nil" % slot
        if kind == "collect":
            return kind, "collectgarbage()"
        if kind == "debug":
            # The debug library on what the program holds: getinfo's options starting
            # with ">" (Lua 5.1 reads a stack value as the function), levels past the
            # int range or negative, the changers on objects, classes and functions,
            # and a hook that clears itself.
            target = ("S[%d]" % rng.choice(sorted(self.slots)) if self.slots and rng.random() < 0.7
                      else rng.choice(["io.write", "io.stdout", "print", "Sprite", "newproxy(true)", "{}"]))
            level = rng.choice(["0", "1", "2", "3", "-1", "2^31", "2^32 + 1", "-2^31"])
            option = rng.choice([">S", ">L", ">f", ">u", ">n", "S>", "flnSuL", "f", "L"])
            forms = [
                'debug.getinfo(%s, "%s")' % (level, option),
                'debug.getinfo(%s, "%s")' % (target, option),
                'debug.getinfo(coroutine.create(function() end), %s, "%s")' % (level, option),
                "debug.getlocal(%s, %d)" % (level, rng.randrange(-2, 8)),
                "debug.setlocal(%s, %d, %s)" % (level, rng.randrange(-2, 8), target),
                "debug.setfenv(%s, {})" % target,
                "debug.getfenv(%s)" % target,
                "debug.setmetatable(%s, {})" % target,
                "debug.getmetatable(%s)" % target,
                "debug.setupvalue(%s, 1, %s)" % (target, target),
                "debug.traceback(%s, %s)" % (target, level),
                'debug.sethook(function() debug.sethook() end, "crl", %d)' % rng.randrange(0, 4),
            ]
            return kind, rng.choice(forms)
        if kind == "setmetatable":
            # A held object, or a new value of another kind, dressed in the class of a
            # held object; later calls take it for one of that class.
            if not self.slots:
                return None
            b = rng.choice(sorted(self.slots))
            if len(self.slots) > 1 and rng.random() < 0.5:
                a = rng.choice([s for s in sorted(self.slots) if s != b])
                text = "debug.setmetatable(S[%d], getmetatable(S[%d]))" % (a, b)
            else:
                a = rng.randrange(1, self.SLOTS + 1)
                text = "S[%d] = debug.setmetatable(%s, getmetatable(S[%d]))" % (
                    a, rng.choice(["Vector(1, 2)", "Rect(0, 0, 8, 8)", "{}", "CGameStateRecord()"]), b)
            self.slots[a] = self.slots[b]
            self.foreign.discard(a)
            return kind, text
        # A source of calls of the kind: the global functions and constructors, each
        # object held, or (less often) the engine's own globals; then one of its calls.
        groups = []
        functions = self._calls.get(kind, [])
        if functions:
            groups.append((3.0 if kind in ("create", "construct-entity", "level", "delete-animation") else 1.0,
                           functions))
        by_receiver = {}
        for receiver, call in self.method_ops(kind):
            by_receiver.setdefault(receiver, []).append((receiver, call))
        for receiver, calls in by_receiver.items():
            groups.append((0.3 if receiver in self.fixed() else 1.0, calls))
        if not groups:
            return None
        calls = rng.choices([g for _, g in groups], [w for w, _ in groups])[0]
        receiver, call = rng.choice(calls)
        self.taken_foreign = False
        text = self.call_text(receiver, call)
        if self.taken_foreign:
            if "foreign-picture" in self.skip:
                return None
            kind = "foreign-picture"
        return kind, self.store(text, call.result, got=kind == "get")

    # ------------------------------------------------------------------
    # Kinds of script misuse.

    exit_code = None  # the program's os.exit code, once it has one
    exits_at_start = False  # its os.exit is a callback's of the start
    exit_at_close = False  # its os.exit is a finalizer's of a value kept to the end (Kept)

    def take_exit(self):
        """The program's os.exit code, if it has none yet (one a program), else None."""
        if self.exit_code is not None or "os-exit" in self.skip:
            return None
        self.exit_code = self.rng.choice(EXIT_CODES)
        return self.exit_code

    def slot(self, *not_these):
        return self.rng.choice([s for s in range(1, self.SLOTS + 1) if s not in not_these])

    def misuse(self, kind):
        """A statement of a kind of misuse: (kind, statement) or None."""
        rng = self.rng
        in_body = getattr(self, "in_body", False)
        if kind == "seq-clock":
            a = self.slot()
            b = self.slot(a)
            c = self.slot(a, b)
            owned = rng.random() < 0.3  # OUTER the script's own, never attached, no TOP
            names = {"a": "S[%d]" % a, "b": "S[%d]" % b, "c": "S[%d]" % c}
            parts = []
            if not owned:
                parts.append("S[%d] = CreateCompositionSequence() S[%d]:SetDuration(2)" % (a, a))
                if rng.random() < 0.8:
                    parts.append("S[%d]:AttachTo(GM:GetCurrentScreen())" % a)
            parts.append("S[%d] = CreateCompositionSequence() S[%d]:SetDuration(2)" % (b, b))
            if not owned:
                parts.append("S[%d]:AddElement(S[%d])" % (a, b))
            parts.append("S[%d] = CreateCompositionSequence() S[%d]:SetDuration(2) S[%d]:AddElement(S[%d])"
                         % (c, c, b, c))
            # INNER's clock past its (shortened) duration: its next update ends it.
            parts.append("S[%d]:PlayFrom(1.5) S[%d]:SetDuration(%s)" % (c, c, rng.choice(["0.25", "1", "0"])))
            if rng.random() < 0.3:
                parts.append("S[%d]:SetDestroysOnEnd(false)" % c)
            ends = [e for e in SEQ_ENDS if not (owned and "%(a)s" in e)]
            if self.callbacks is not None and rng.random() < 0.3:
                action = rng.choice([n for n in self.active if n in ACTION_NAMES] or ["Cb1"])
                parts.append('S[%d]:SetEndAction("%s"%s)' % (c, action, rng.choice(["", ", H"])))
            else:
                parts.append('S[%d]:SetEndAction("SeqEnd") SeqEnd = function() %s end' % (c, rng.choice(ends) % names))
            clocks = [k for k in SEQ_CLOCKS if not (owned and "%(a)s" in k)]
            clock = rng.choice(clocks) % names
            for s, cls in ((a, "CompositionSequence"), (b, "CompositionSequence"), (c, "CompositionSequence")):
                self.slots[s] = cls
                self.foreign.discard(s)
            self.made.add("CompositionSequence")
            if not in_body and rng.random() < 0.25:
                # The clock run at a later frame: the engine's own updates may come first.
                return kind, [" ".join(parts), clock]
            return kind, " ".join(parts + [clock])
        if kind == "extreme":
            if rng.random() < 0.5:
                make, calls = rng.choice(EXTREME_TARGETS)
                fitting = [e for e, cls in self.slots.items() if cls == self.api.functions.get(
                    make.split("(")[0], [Call("", [], None)])[0].result]
                if fitting and rng.random() < 0.3:
                    s, text = rng.choice(fitting), ""
                else:
                    s = self.slot()
                    text = "S[%d] = %s S[%d]:AttachTo(GM:GetCurrentScreen()) " % (s, make, s)
                    result = self.api.functions.get(make.split("(")[0], [Call("", [], None)])[0].result
                    if result:
                        self.slots[s] = result
                        self.made.add(result)
                    self.foreign.discard(s)
                call = rng.choice(calls)
                while "%(n)s" in call:
                    call = call.replace("%(n)s", rng.choice(EXTREMES), 1)
                return kind, text + call.replace("%(s)s", "S[%d]" % s)
            found = [(r, c) for r, c in self.all_calls()
                     if any(k == "number" and EXTREME_ARGS.match(n) for n, k, _ in c.args)]
            if not found:
                return None
            receiver, call = rng.choice(found)
            self.taken_foreign, self.extremes_given = False, 0
            try:
                self.extreme_now = 0.7
                text = self.call_text(receiver, call)
                if not self.extremes_given:  # at least one
                    self.extreme_now = 1.0
                    text = self.call_text(receiver, call)
            finally:
                self.extreme_now = 0
            if self.taken_foreign:
                return None
            return kind, self.store(text, call.result)
        if kind == "lua-class":
            name = rng.choice(sorted(LUA_CLASSES) + (["LcCb"] if self.callbacks is not None else []))
            s = self.slot()
            if name == "LcCb":
                define = ('if not LcCb then class "LcCb" function LcCb:__init(name) self.cb = name end '
                          "function LcCb:__finalize() RunAs(QuietFinalizers, self.cb) end end")
                make = "LcCb(%s)" % lua_string(rng.choice(self.active))
            else:
                define = ('if not %s then class "%s" function %s:__init() end function %s:__finalize() %s end end'
                          % (name, name, name, name, LUA_CLASSES[name]))
                make = "%s()" % name
            ending = rng.choice(["", " S[%d] = nil" % s, " S[%d] = nil collectgarbage()" % s,
                                 " for i = 1, 50 do %s end collectgarbage()" % make])
            self.slots[s] = "lua-class"
            self.foreign.discard(s)
            return kind, "%s S[%d] = %s%s" % (define, s, make, ending)
        if kind == "replace-global":
            path = rng.choice(REPLACED)
            value = rng.choice(REPLACEMENTS)
            if value == "HUNGRY":
                # Once, then the library's own again.
                return kind, ("do local own = %s %s = function(...) %s = own Hungry() if own then return own(...) end "
                              "end end" % (path, path, path))
            return kind, "%s = %s" % (path, value)
        if kind == "debug-options":
            what = rng.choice(["getinfo", "getinfo", "getinfo-co", "func", "hook", "hook-co", "gethook", "meta",
                               "fenv", "setlocal", "upvalue", "registry"])
            v = rng.choice(ENGINE_VALUES)
            v = v % self.slot() if "%d" in v else v
            co = rng.choice(COROUTINES)
            if what == "getinfo":
                level, option = rng.choice(DEBUG_LEVELS), rng.choice(DEBUG_OPTIONS)
                return kind, rng.choice(["S[%d] = debug.getinfo(%s, %s)" % (self.slot(), level, option),
                                         "pcall(debug.getinfo, %s, %s)" % (level, option)])
            if what == "getinfo-co":
                return kind, "S[%d] = debug.getinfo(%s, %s, %s)" % (
                    self.slot(), co, rng.choice(DEBUG_LEVELS), rng.choice(DEBUG_OPTIONS))
            if what == "func":
                return kind, ('local i = debug.getinfo(%s, %s) if type(i) == "table" and i.func then i.func() end'
                              % (rng.choice(["1", "2", co + ", 0"]), rng.choice(['">f"', '">fu"', '"f"'])))
            if what == "hook":
                return kind, "if debug.sethook then debug.sethook(%s, %s%s) end" % (
                    rng.choice(HOOKS), rng.choice(HOOK_MASKS), rng.choice(HOOK_COUNTS))
            if what == "hook-co":
                return kind, "if debug.sethook then S[%d] = %s debug.sethook(S[%d], %s, %s%s) end" % (
                    (lambda s: (s, co, s))(self.slot()) + (rng.choice(HOOKS), rng.choice(HOOK_MASKS),
                                                           rng.choice(HOOK_COUNTS)))
            if what == "gethook":
                return kind, "if debug.gethook then S[%d] = debug.gethook(%s) end" % (
                    self.slot(), rng.choice(["", co, "5"]))
            if what == "meta":
                return kind, rng.choice([
                    "if debug.getmetatable then S[%d] = debug.getmetatable(%s) end" % (self.slot(), v),
                    "if debug.setmetatable then debug.setmetatable(%s, %s) end" % (
                        v, rng.choice(["nil", "{}", '{ __index = function() error("meta") end }',
                                       '{ __gc = function() error("gc") end }'])),
                    'if debug.getmetatable then local m = debug.getmetatable(%s) if type(m) == "table" then '
                    "S[%d] = m.__index end end" % (v, self.slot())])
            if what == "fenv":
                return kind, rng.choice([
                    "if debug.getfenv then S[%d] = debug.getfenv(%s) end" % (self.slot(), v),
                    "if debug.setfenv then debug.setfenv(%s, {}) end" % v,
                    "if debug.setfenv then debug.setfenv(%s, setmetatable({}, { __index = _G })) end" % v])
            if what == "setlocal":
                return kind, rng.choice([
                    "if debug.setlocal then debug.setlocal(%s, %s, %s) end" % (
                        rng.choice(["1", "2", "0", "50"]), rng.choice(["1", "2", "-1", "2^31"]), v),
                    "if debug.setlocal then debug.setlocal(%s, 1, 1, %s) end" % (co, v)])
            if what == "upvalue":
                f = rng.choice(["CreateSpriteEntity", "GM.GetCurrentScreen", "print", "Log", "Vector",
                                "CreateCompositionSequence", "function() return S end", "S[%d]" % self.slot()])
                n = rng.choice(["1", "2", "0", "-1", "2^31"])
                return kind, rng.choice([
                    "if debug.setupvalue then debug.setupvalue(%s, %s, %s) end" % (f, n, v),
                    "if debug.getupvalue then S[%d] = select(2, debug.getupvalue(%s, %s)) end" % (self.slot(), f, n)])
            return kind, "if debug.getregistry then S[%d] = debug.getregistry() end" % self.slot()
        if kind == "os-exit":
            code = self.take_exit()
            if code is None:
                return None
            s = self.slot()
            proxy = "S[%d] = newproxy(true) getmetatable(S[%d]).__gc = function() %s end " % (
                s, s, rng.choice(EXIT_FINALIZERS))
            self.slots[s] = "proxy"
            places = ["chunk", "chunk", "top", "finalizer"] + sorted(EXIT_PLACES) + ["start"]
            where = rng.choice(places)
            if in_body and where in ("chunk", "top", "finalizer", "start"):
                return kind, "%sos.exit(%d)" % (proxy, code)
            if where == "start":
                # A callback of the start: the body is given at frame 0 (the game
                # runs it at its start), the program leads its start.
                self.exits_at_start = self.start_body = True
                return kind, [Raw("lua Body(%s, %d, function(...) %sos.exit(%d) end) -- os-exit start" % (
                    lua_string(rng.choice(EXIT_START)), rng.randint(1, 4), proxy, code))]
            if where in EXIT_PLACES:
                text = rng.choice(EXIT_PLACES[where]) % {"c": code, "s": "S[%d]" % self.slot(s)}
                if "= coroutine.create" in text and not in_body:  # resumed a few frames later
                    t = text.split(" = ", 1)[0]
                    return kind, [proxy + text, "coroutine.resume(%s)" % t]
                return kind, proxy + text
            if where == "chunk":
                return kind, '%sGTimerDoString("os.exit(%d)", 0.1)' % (proxy, code)
            if where == "top":
                return kind, "%sos.exit(%d)" % (proxy, code)
            t = self.slot(s)
            return kind, ("%sS[%d] = newproxy(true) getmetatable(S[%d]).__gc = function() os.exit(%d) end "
                          "S[%d] = nil collectgarbage()" % (proxy, t, t, code, t))
        if kind == "file-gc":
            return self.file_gc()
        if kind == "bound-init":
            return self.bound_init()
        if kind == "close-finalizer":
            return self.close_finalizer()
        if kind == "gc-alloc":
            return self.gc_alloc()
        return None

    def exit_or(self, body, other):
        """An os.exit of the program's code for the body EXIT (else `other`)."""
        if body != "EXIT":
            return body
        code = self.take_exit()
        return "os.exit(%d)" % code if code is not None else other

    def file_gc(self):
        """A __gc on the file handles' metatable (got from io.stdout or an opened
        file), then files opened and dropped, perhaps collected; or a handle
        handed back used later."""
        rng = self.rng
        s = self.slot()
        body = self.exit_or(rng.choice(FILE_GC_BODIES), 'error("gc")') % {"s": "S[%d]" % s}
        meta = rng.choice(["getmetatable(io.stdout)", 'getmetatable(io.open("app.ini"))', "getmetatable(io.stderr)"])
        n = rng.choice(FILE_COUNTS)
        text = "%s.__gc = function(f) %s end for i = 1, %d do %s end%s" % (
            meta, body, n, rng.choice(FILE_OPENS), rng.choice(["", " collectgarbage()", ' collectgarbage("step")']))
        if "%s = f" % ("S[%d]" % s) in body:
            self.slots[s] = "file"
            self.foreign.discard(s)
            if not getattr(self, "in_body", False) and rng.random() < 0.5:
                return "file-gc", [text, rng.choice(FILE_LATER) % {"s": "S[%d]" % s}]
        return "file-gc", text

    def bound_init(self):
        """A bound class's constructor called on an odd self, or a Lua class based
        on a bound class that replaces its self before the base's __init."""
        rng = self.rng
        classes = sorted(c for c, ctors in self.api.constructors.items() if ctors)
        cls = rng.choice(classes + BOUND_INIT_EXTRA)
        ctors = self.api.constructors.get(cls) or [Call(cls, [], cls)]
        made = self.call_text("new", rng.choice(ctors))
        args = made[len(cls) + 1:-1]
        s = self.slot()
        names = {"s": "S[%d]" % s, "C": cls, "a": ", " + args if args else "", "o": "o"}
        if rng.random() < 0.6:
            odd = rng.choice(ODD_SELVES) % names
            call = "%s.__init(%s%s)" % (cls, odd, names["a"])
            if odd == "o":
                call = "local o = %s %s S[%d] = o" % (made, call, s)
                self.slots[s] = cls
                self.foreign.discard(s)
            return "bound-init", rng.choice([call, "pcall(%s.__init, %s%s)" % (cls, odd, names["a"])]) \
                if odd != "o" else call
        i = rng.randrange(len(SELF_REPLACED))
        name = "Bi%d%s" % (i, cls)
        replaced = SELF_REPLACED[i] % dict(names, s="S[%d]" % ((i % self.SLOTS) + 1), a=", ..." if args else "")
        define = ('if not %s then class "%s" (%s) function %s:__init(...) %s %s.__init(self, ...) end end'
                  % (name, name, cls, name, replaced, cls))
        self.slots[s] = cls
        self.foreign.discard(s)
        return "bound-init", "%s S[%d] = %s(%s)" % (define, s, name, args)

    def close_finalizer(self):
        """A value kept to the end of the start (Kept, which Reset keeps) whose
        finalizer, run in the close's rounds, makes screens, levels, entities or
        exits: a proxy, a Lua class's object, or one of a Lua class based on Sprite."""
        rng = self.rng
        i = rng.randrange(len(CLOSE_BODIES))
        exits = self.exit_code is None
        body = self.exit_or(CLOSE_BODIES[i], 'error("close")')
        body = "if KeptRun() then %s end" % body  # 50 a start at most (KeptRun in the game)
        holder = rng.choice(["proxy", "class", "sprite-class"])
        where = "Kept[#Kept + 1]" if rng.random() < 0.85 else "S[%d]" % self.slot()
        if exits and self.exit_code is not None:
            # Its os.exit comes as the game ends, after the start's last program:
            # the program need not end its batch.
            self.exit_at_close, where = True, "Kept[#Kept + 1]"
        if holder == "proxy":
            return "close-finalizer", "local p = newproxy(true) getmetatable(p).__gc = function() %s end %s = p" % (
                body, where)
        # A class per body (made once a start: the first body of a name stays).
        name = "Cf%d%s" % (i, "S" if holder == "sprite-class" else "") if "os.exit" not in body else "CfExit"
        if holder == "sprite-class":
            define = ('if not %s then class "%s" (Sprite) function %s:__init() Sprite.__init(self) end '
                      "function %s:__finalize() %s end end" % (name, name, name, name, body))
        else:
            define = ('if not %s then class "%s" function %s:__init() end function %s:__finalize() %s end end'
                      % (name, name, name, name, body))
        return "close-finalizer", "%s %s = %s()" % (define, where, name)

    def gc_alloc(self):
        """Values with finalizers that allocate (proxies, Lua class objects, file
        handles), dropped once the scripts' memory was filled to its bound (Fill);
        the filler let go at once, a few frames later, or never (Reset, the end)."""
        rng = self.rng
        s = self.slot()
        i = rng.randrange(len(GC_ALLOCS))
        body = GC_ALLOCS[i] % {"s": "S[%d]" % self.slot(s)}
        holder = rng.choice(GC_HOLDERS)
        define = ""
        if "%(L)s" in holder:
            name = "Ga%d" % i
            define = ('if not %s then class "%s" function %s:__init() end function %s:__finalize() %s end end '
                      % (name, name, name, name, body))
            holder = holder % {"L": name}
        elif "io.open" in holder:
            define = "getmetatable(io.stdout).__gc = function(f) %s end " % body
        else:
            holder = holder % {"b": body}
        n = rng.choice([1, 10, 100, 2000])
        fill = "S[%d] = Fill()" % s
        collect = rng.choice(["collectgarbage()", 'collectgarbage("step")', ""])
        text = "%slocal ps = {} for i = 1, %d do %s end %s ps = nil %s" % (define, n, holder, fill, collect)
        self.slots[s] = "filler"
        self.foreign.discard(s)
        release = rng.choice(["now", "later", "later", "never"])
        if release == "now":
            return "gc-alloc", text + " S[%d] = nil" % s
        if release == "later" and not getattr(self, "in_body", False):
            return "gc-alloc", [text, "S[%d] = nil" % s]
        return "gc-alloc", text.rstrip()

    def all_calls(self):
        """(receiver, call) of every global function, constructor and held object's method."""
        found = [(r, c) for calls in self._calls.values() for r, c in calls]
        for expr, cls in self.receivers():
            for name, overloads in self.api.methods(cls).items():
                if name not in EXCLUDED:
                    found.extend((expr, call) for call in overloads)
        return found

    def generate(self, ops):
        frame = 1
        if self.callbacks is not None:
            # How deep callbacks run inside callbacks, and the callbacks this
            # program gives bodies (a few, so that each gets several operations).
            self.ops.append((0, "depth", Raw("lua MaxDepth = %d -- depth" % self.rng.choice([1, 2, 2, 3, 4]))))
            rng = self.rng
            pick = lambda names, n: rng.sample(sorted(names), min(len(names), n))
            actions = [n for n in ACTION_NAMES if n in self.callbacks]
            frequent = [n for n in FREQUENT_CALLBACKS if n in self.callbacks]
            others = [n for n in self.callbacks if n not in actions and n not in frequent]
            self.active = pick(actions, rng.randint(1, 2)) + pick(frequent, rng.randint(2, 4)) + \
                pick(others, rng.randint(1, 3))
            # A level, or a scripted screen made current, from the start (most callbacks are theirs).
            setup = rng.choices(["level", "screen", None], [45, 30, 25])[0]
            if setup and setup not in self.skip:
                self.ops.append((1, setup, TRIGGERS[4] if setup == "level" else TRIGGERS[5]))
        while len(self.ops) < ops:
            self.start_body = False
            op = self.one()
            if op:
                at = 0 if op[0] in ("body", "os-exit") and self.start_body else frame
                for line in op[1] if isinstance(op[1], list) else [op[1]]:
                    self.ops.append((at, op[0], line))
                    if op[0] in ("seq-clock", "file-gc", "gc-alloc", "os-exit"):  # the next line runs later
                        at += self.rng.choice([1, 2, 5])
            frame += self.rng.choices([0, 1, 2, 8, 30], [55, 30, 10, 4, 1])[0]
        return self

    @property
    def exits(self):
        """Whether the program calls os.exit: it then ends its batch (nothing after it would run)."""
        return self.exit_code is not None and not self.exit_at_close

    def frames(self):
        last = max([f for f, _, _ in self.ops] or [1])
        return last + (15 if self.callbacks is not None else 10)

    def text(self, offset=0, start=True):
        """The runner's lines, frames shifted by `offset`. Lines of frame 0 (the
        bodies of the callbacks of the start) stay at 0 when the program begins
        the run (`start`), else they come first at `offset`."""
        lines = []
        for f, k, s in sorted(self.ops, key=lambda op: op[0]):
            if isinstance(s, Raw):
                lines.append("%d %s\n" % (f + offset if f or not start else 0, s))
            else:
                lines.append("%d lua Op(function() %s end) -- %s\n" % (f + offset, s, k))
        if self.callbacks is not None:
            lines.append("%d lua Report()\n" % (self.frames() - 5 + offset))
        return "".join(lines)

    # ------------------------------------------------------------------
    # Programs with callbacks.

    start_body = False

    def callback_op(self, kind):
        """An operation of a kind of programs with callbacks: (kind, statement or Raw line) or None."""
        rng = self.rng
        self.start_body = False
        if kind == "body":
            # A body of one to four operations for one callback, each a line of its own.
            name = rng.choice(self.active)
            inner_kinds = [(k, w) for k, w in BODY_WEIGHTS.items() if k not in self.skip]
            lines = []
            for k in rng.sample(range(1, 5), rng.randint(1, 4)):
                inner = rng.choices([k for k, _ in inner_kinds], [w for _, w in inner_kinds])[0]
                self.body_name, self.in_body = name, True
                op = self.one(inner)
                self.in_body = False
                if not op or isinstance(op[1], Raw):
                    continue
                self.body_kinds.add(op[0])
                lines.append(Raw("lua Body(%s, %d, function(...) %s end%s) -- body %s" % (
                    lua_string(name), k, op[1], ", true" if op[0] == "raise" else "", op[0])))
            if not lines:
                return None
            self.bodies.add(name)
            self.start_body = name in START_CALLBACKS
            return "body", lines
        if kind == "input":
            event = rng.choices(["move", "click", "down", "up", "key", "wheel", "focus", "text"],
                                [30, 30, 6, 6, 15, 3, 5, 5])[0]
            if event in ("move", "click", "down", "up"):
                line = "%s %d %d" % (event, rng.choice(INPUT_X), rng.choice(INPUT_Y))
                if event != "move" and rng.random() < 0.2:
                    line += " 2"
            elif event == "key":
                line = "key %d" % rng.choice(INPUT_KEYS)
            elif event == "wheel":
                line = "wheel %d" % rng.choice([-1, 1])
            elif event == "focus":
                line = rng.choice(["focus-lost", "focus-gained"])
            else:
                line = "text " + rng.choice(["a", "help", "x = 1"])
            return kind, Raw(line)
        if kind == "reenter":
            name = rng.choice(self.active)
            return kind, rng.choice(["Fire(%s)" % lua_string(name), "H:%s()" % name])
        if kind == "finalizer":
            return kind, self.store("Proxy(%s)" % lua_string(rng.choice(self.active)), "proxy")
        if kind == "coroutine":
            if rng.random() < 0.5:
                return kind, self.store("Co(%s)" % lua_string(rng.choice(self.active)), "coroutine")
            held = [slot for slot, cls in self.slots.items() if cls == "coroutine"]
            return kind, "Resume(S[%d])" % (rng.choice(held) if held else rng.randrange(1, self.SLOTS + 1))
        if kind == "trigger":
            text = rng.choice(TRIGGERS)
            return kind, text % rng.choice([n for n in self.active if n in ACTION_NAMES] or ["Cb1"]) \
                if "%s" in text else text
        if kind == "context":
            in_body = getattr(self, "in_body", False)
            values = [v for v in CONTEXT_VALUES if in_body or ("..." not in v and v not in ("Last", "This"))]

            def pick():
                v = rng.choice(values)
                v = v % rng.randrange(1, self.SLOTS + 1) if "%d" in v else v
                return v if in_body or rng.random() < 0.3 else "Use(%s)" % v
            call = rng.choice(CONTEXT_CALLS)
            if call.startswith("S[%d]"):
                slot = rng.randrange(1, self.SLOTS + 1)
                self.slots[slot] = "CScriptedGameScreen"
                return kind, call % (slot, pick())
            return kind, call % tuple(pick() for _ in range(call.count("%s")))
        if kind == "save":
            return kind, rng.choice(["GM:SavePlayers()", 'GM:AddPlayer("P") GM:SetCurrPlayer("P")',
                                     'GM:SetCurrPlayer("P")'])
        if kind == "raise":
            text = rng.choice(RAISES)
            return kind, text % rng.randrange(1, self.SLOTS + 1) if "%d" in text else text
        if kind == "result":
            text = rng.choice(RESULTS)
            return kind, "return Returning, " + (text % rng.randrange(1, self.SLOTS + 1) if "%d" in text else text)
        if kind == "argument":
            classes = self.callbacks.get(getattr(self, "body_name", None), [])
            known = [(i, c) for i, c in enumerate(classes) if c]
            if not known:
                return None
            i, cls = rng.choice(known)
            return kind, self.store("(select(%d, ...))" % (i + 1), cls)
        return None


def batch_text(programs, skip=()):
    """Programs one after another in one start of the game: each begins on an emptied
    table of slots, a collection and a new current screen (Reset in GameInit.lua).
    With callbacks and a kind of the end left out, the run ends with Quieten(...)."""
    text, offset = "", 0
    for p in programs:
        if offset:
            text += "%d lua Op(function() Reset() end) -- reset\n" % offset
        text += p.text(offset + 1, start=not offset)
        offset += p.frames() + 1
    quiet = [kind in skip for kind in END_KINDS]
    if programs and programs[0].callbacks is not None and any(quiet):
        text += "%d lua Quieten(%s)\n" % (offset, ", ".join("true" if q else "false" for q in quiet))
    return text, offset + 1


def make_batches(programs, size):
    """Programs of a run in batches of `size`; a program that calls os.exit ends
    its batch (what came after it in the start would never run), one whose
    os.exit is a callback's of the start begins one too (it is alone), and the
    programs of the kind gc-alloc go to batches of their own (they run in the
    game whose scripts' memory bound is lower: GC_ALLOC_MARK)."""
    batches = []
    for group in ([(seed, p) for seed, p in programs if not GC_ALLOC_MARK.search(p.text())],
                  [(seed, p) for seed, p in programs if GC_ALLOC_MARK.search(p.text())]):
        batch = []
        for seed, program in group:
            if program.exits_at_start and batch:
                batches.append(batch)
                batch = []
            batch.append((seed, program))
            if len(batch) == size or program.exits:
                batches.append(batch)
                batch = []
        if batch:
            batches.append(batch)
    return batches


def callback_table(api, skip_callbacks=()):
    """The callbacks programs with callbacks give bodies: name -> argument classes."""
    skipped = set()
    for name in skip_callbacks:
        skipped.update(CALLBACK_GROUPS.get(name, [name]))
    table = dict(api.callbacks)
    table.update({name: [] for name in ACTION_NAMES})
    table.update(CLASS_FUNCTIONS)
    return {name: classes for name, classes in table.items() if name not in skipped}


def make_program(api, seed, skip, callbacks=None):
    rng = random.Random(seed)
    return Program(api, seed, skip, callbacks).generate(rng.randint(30, 110))


# ---------------------------------------------------------------------------
# Running programs.


def lay_out_game(work):
    """The game folder: the scripts of tools/lifecycle/game and data made by the repository's generators."""
    game = os.path.join(work, "game")
    if os.path.isdir(game):
        shutil.rmtree(game)
    shutil.copytree(os.path.join(HERE, "game"), game)
    subprocess.run([sys.executable, os.path.join(ROOT, "tests", "e2e", "lighthouse", "make_data.py"), game],
                   check=True)
    os.makedirs(os.path.join(game, "data", "Video"), exist_ok=True)
    shutil.copy(os.path.join(ROOT, "tests", "e2e", "video", "data", "Video", "frames.ogv"),
                os.path.join(game, "data", "Video", "frames.ogv"))
    # The same game with a lower scripts' memory bound, for the programs of the
    # kind gc-alloc (run_text chooses it by their lines).
    bound = game + "-bound"
    if os.path.isdir(bound):
        shutil.rmtree(bound)
    shutil.copytree(game, bound)
    with open(os.path.join(bound, "app.ini"), "a") as f:
        f.write("; the kind gc-alloc fills the scripts' memory to this bound\nScriptMemoryLimitMB=%d\n"
                % GC_ALLOC_BOUND_MB)
    return game


# A sanitizer's frame outside the engine: the allocator, an unloaded module (the
# GL driver), a system library, or Lua's sources, which the sanitizer build
# compiles from the deps folder (cmake/Dependencies.cmake): a report inside Lua
# is named by the engine's frame that called it.
FOREIGN = re.compile(r"libsanitizer|<unknown module>|\(/usr/lib/|\(/lib/|/usr/lib/x86_64-linux-gnu/|"
                     r"/lua5\.1-source/src/")


# Leaks of what the script reference gives the script to delete itself: pictures
# of CreateAnimation, CreateAnimationByTextureName, CreateEmptyAnimation and
# CloneAnimation (until handed to an object; DeleteAnimation: any bound function
# that returns a new picture). A program that drops them leaks by the script's doing.
SCRIPT_OWNED = re.compile(r" in (CreateAnimation|Orrery::CAnimation::CreateByTextureName|CreateEmptyAnimation|"
                          r"Orrery::CAnimation::CreateEmpty)\(|"
                          r"invoke_normal<Orrery::CAnimation\* \(\*\)\(")


def short(function):
    """A function's name without its template arguments and parameters."""
    m = re.search(r"construct_aux<\d+ul, ([\w:]+)", function)
    if m:
        return "the script constructor of " + m.group(1)
    while "<" in function and re.search(r"<[^<>]*>", function):
        function = re.sub(r"<[^<>]*>", "", function)
    return function.split("(")[0]


def our_frame(report):
    """The first frame of the report in the engine's code (its function's name), or ""."""
    for line in report.splitlines():
        m = re.match(r"\s*#\d+ 0x[0-9a-f]+ in (.+) (\S+)$", line)
        if m and not FOREIGN.search(line) and "libsanitizer" not in line:
            return short(m.group(1))
    return ""


ACCEPTED_LEAKS = []  # --accept-leak: functions whose leaks pass (faults being fixed elsewhere)


# What Log.html ends with whenever a row has been written and the log is whole.
LOG_FOOTER = '</TBODY></TABLE></FONT><FONT color="#999999"></P></FONT></body></html>'
# The scripts' memory bound (512 MB) in KB, with room for what a Lua heap
# counts besides: a memory-hungry replacement that saw more ran outside it.
MEMORY_BOUND_KB = 512 * 1024 + 16 * 1024


def classify(returncode, output, timed_out, exits=(0,), log=None, codes=None, bound_kb=MEMORY_BOUND_KB,
             players=None):
    """None for a clean run, else the failure's signature (what shrinking keeps).
    `exits`: the exit codes the runner may end with; `log`: the end of Log.html
    (None when there is none); `codes`: (the program's os.exit codes, whether
    one must come) as game_codes gives them, None not to check the game's code;
    `bound_kb`: the scripts' memory bound of the game it ran in, with room;
    `players`: whether the players' file (users.xml) is in the save folder,
    None not to check: a game ended by os.exit saves the players as its close does."""
    if timed_out:
        return "hang"
    m = re.search(r"ERROR: AddressSanitizer: ([\w-]+)", output)
    if m:
        return "asan %s in %s" % (m.group(1), our_frame(output.split(m.group(0), 1)[1]))
    m = re.search(r"runtime error: (.*)", output)
    if m:
        return "ubsan %s" % re.sub(r"0x[0-9a-f]+|\d+", "N", m.group(1))[:100]
    if "ERROR: LeakSanitizer" in output:
        # What a leaked object held leaks indirectly with it, so the direct leaks
        # are judged. Objects that point at each other (an entity and its children)
        # leak only indirectly: then the leak passes when one of them does.
        def passes(block):
            return SCRIPT_OWNED.search(block) or any(" in %s(" % f in block for f in ACCEPTED_LEAKS)
        blocks = [block for block in output.split("\n\n") if "leak of" in block and our_frame(block)]
        direct = [block for block in blocks if "Direct leak" in block]
        if direct:
            ours = [block for block in direct if not passes(block)]
        else:
            ours = [] if any(passes(block) for block in blocks) else blocks
        if ours:
            return "leak in %s" % our_frame(ours[0])
    if returncode < 0:
        m = re.search(r"Assertion `(.*)' failed", output)
        return "signal %d%s" % (-returncode, " (%s)" % m.group(1) if m else "")
    if returncode not in exits and "LeakSanitizer" not in output:
        return "exit %d" % returncode
    if log is not None and not log.endswith(LOG_FOOTER):
        # A row cut short, or bytes written after the log was closed.
        return "Log.html not closed%s" % (" (exit %d)" % returncode if returncode else "")
    hungry = [int(kb) for kb in re.findall(r"lifecycle-memory (\d+)", output)]
    if hungry and max(hungry) > bound_kb:
        return "scripts' memory past the bound"
    if codes is not None and returncode in exits:
        allowed, must = codes
        m = re.search(r"^game exit code: (-?\d+)$", output, re.M)
        if m and int(m.group(1)) not in allowed:
            return "game exit code %s, not the program's" % m.group(1)
        if must and not m and "frames: " in output:
            return "no game exit code after an os.exit at the start"
        if m and players is False:
            return "players not saved after os.exit"
    return None


def read_log_end(save):
    """The last bytes of the Log.html under the save folder, or None."""
    for folder, _, files in os.walk(save):
        if "Log.html" in files:
            with open(os.path.join(folder, "Log.html"), "rb") as f:
                f.seek(0, 2)
                f.seek(max(0, f.tell() - 400))
                return f.read().decode("utf-8", "replace")
    return None


def split_start(text):
    """(chunks of the lines of frame 0, the other lines): the game runs the first
    at its start (LIFECYCLE_START: the bodies of the callbacks of the start)."""
    lines = text.splitlines(keepends=True)
    return ("".join(line.split(" lua ", 1)[1] for line in lines if line.startswith("0 lua ")),
            "".join(line for line in lines if not line.startswith("0 ")))


def read_counts(output):
    """What the game counted (Report in GameInit.lua): {callbacks, bodies,
    operations} of the last report in the output, or None."""
    found = re.findall(r"lifecycle-counts callbacks (\d+) bodies (\d+) operations (\d+)", output)
    return dict(zip(("callbacks", "bodies", "operations"), map(int, found[-1]))) if found else None


# MALLOC_PERTURB_ for the runs (--perturb; None: the environment's own).
PERTURB = [None]


def run_text(runner, game, text, frames, timeout):
    """Runs a program's text; (signature or None, output). Its lines of frame 0
    are Lua chunks the game runs at its start (split_start). A text of the kind
    gc-alloc runs in the game of the lower memory bound (lay_out_game)."""
    codes = game_codes(text)
    bound_kb = MEMORY_BOUND_KB
    if GC_ALLOC_MARK.search(text):
        game, bound_kb = game + "-bound", (GC_ALLOC_BOUND_MB + 16) * 1024
    start, text = split_start(text)
    with tempfile.TemporaryDirectory(prefix="lifecycle-") as tmp:
        program = os.path.join(tmp, "program.txt")
        with open(program, "w") as f:
            f.write(text)
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", LIFECYCLE_START=start,
                   ASAN_OPTIONS="detect_leaks=1:exitcode=66:" + os.environ.get("ASAN_OPTIONS", ""),
                   UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=66",
                   LSAN_OPTIONS="suppressions=%s:print_suppressions=0:exitcode=66" %
                   os.path.join(ROOT, "tools", "sanitizers", "lsan.supp"))
        if PERTURB[0] is not None:
            env.pop("MALLOC_PERTURB_", None)
            if PERTURB[0]:
                env["MALLOC_PERTURB_"] = str(PERTURB[0])
        cmd = [runner, "--game", game, "--frames", str(frames), "--step", "0.05",
               "--save-root", os.path.join(tmp, "save"), "--fresh", "--input", program]
        try:
            p = subprocess.run(cmd, cwd=tmp, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               timeout=timeout)
            output = p.stdout.decode("utf-8", "replace")
            log = read_log_end(os.path.join(tmp, "save"))
            players = any("users.xml" in files for _, _, files in os.walk(os.path.join(tmp, "save")))
            return classify(p.returncode, output, False, exit_codes(text), log, codes, bound_kb, players), output
        except subprocess.TimeoutExpired as e:
            return "hang", (e.stdout or b"").decode("utf-8", "replace")


# A start that ran out of its time while each of its programs alone ends in
# time is given this many times the time once more: what fills the screen
# (particle systems that a callback adds every frame) keeps a software-rendered
# start busy drawing for minutes on a loaded machine, and that is no hang.
SLOW_START_FACTOR = 3


def run_batch(runner, game, batch, skip, timeout, ran):
    """Runs a batch of (seed, program) in one start; the failures found, each
    (seeds, text, signature, output): the programs failing alone, or the batch.
    Adds the game's counts to ran."""
    text, frames = batch_text([p for _, p in batch], skip)
    sig, output = run_text(runner, game, text, frames, timeout * len(batch))
    if sig and len(batch) > 1:  # which program fails on its own?
        alone = [(seed, t, *run_text(runner, game, t, frames, timeout))
                 for seed, p in batch for t, frames in [batch_text([p], skip)]]
        found = [([seed], t, sig1, out1) for seed, t, sig1, out1 in alone if sig1]
        if found:
            return found
        if sig == "hang":
            sig, output = run_text(runner, game, text, frames, timeout * len(batch) * SLOW_START_FACTOR)
            print("lifecycle: seed %s: the start outran its %.0f s, each program alone did not; given %d times "
                  "that: %s" % ("+".join(str(seed) for seed, _ in batch), timeout * len(batch),
                                SLOW_START_FACTOR, sig or "it ended in time (slow, not a hang)"), flush=True)
    for key, value in (read_counts(output) or {}).items():
        ran[key] += value
    if not sig:
        return []
    return [([seed for seed, _ in batch], text, sig, output)]


def frames_of(lines):
    return max([int(l.split(" ", 1)[0]) for l in lines if l.strip() and not l.startswith("#")] or [1]) + 10


def shrink(runner, game, lines, signature, timeout, budget=200):
    """Delta reduction of the program's lines while it fails with the same signature."""
    runs = 0

    def fails(candidate):
        nonlocal runs
        runs += 1
        sig, _ = run_text(runner, game, "".join(candidate), frames_of(candidate), timeout)
        return sig == signature

    n = 2
    while len(lines) >= 2 and runs < budget:
        chunk = max(1, len(lines) // n)
        reduced = False
        for start in range(0, len(lines), chunk):
            candidate = lines[:start] + lines[start + chunk:]
            if candidate and runs < budget and fails(candidate):
                lines, n, reduced = candidate, max(n - 1, 2), True
                break
        if not reduced:
            if chunk == 1:
                break
            n = min(len(lines), n * 2)
    return lines, runs


def save_finding(out, seeds, text, signature, output, minimal, minimal_output, skip, batch, options=""):
    seed = seeds[0]
    folder = os.path.join(out, "findings", "seed-" + "+".join(map(str, seeds)))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "program.txt"), "w") as f:
        f.write(text)
    with open(os.path.join(folder, "report.txt"), "w") as f:
        f.write(output)
    with open(os.path.join(folder, "minimal.txt"), "w") as f:
        f.write("".join(minimal))
    with open(os.path.join(folder, "minimal-report.txt"), "w") as f:
        f.write(minimal_output)
    with open(os.path.join(folder, "README"), "w") as f:
        f.write("signature: %s\nseeds: %s\nagain: tools/lifecycle/lifecycle.py --build BUILD --seed %d --programs %d "
                "--batch %d%s%s\nthe minimal program: tools/lifecycle/lifecycle.py --build BUILD --replay %s\n"
                % (signature, " ".join(map(str, seeds)), seed, len(seeds), batch if len(seeds) > 1 else 1,
                   (" --skip " + ",".join(sorted(skip))) if skip else "", options,
                   os.path.join(folder, "minimal.txt")))
    return folder


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", help="the sanitizer build folder (its bin/lumaris-runner)")
    ap.add_argument("--programs", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--batch", type=int, default=4, help="programs run one after another in one start of the game")
    ap.add_argument("--skip", default="", help="operation kinds left out, comma-separated (see --kinds)")
    ap.add_argument("--callbacks", action="store_true",
                    help="programs that also give the engine's callbacks bodies, with the runner's input")
    ap.add_argument("--skip-callbacks", default="", metavar="NAME,...",
                    help="with --callbacks: callbacks (or groups: %s) never given a body"
                    % ", ".join(sorted(CALLBACK_GROUPS)))
    ap.add_argument("--out", help="where findings go (default BUILD/lifecycle)")
    ap.add_argument("--accept-leak", default="", metavar="FUNCTION,...",
                    help="leaks allocated under these functions pass (a fault being fixed elsewhere)")
    ap.add_argument("--shrink-max", type=int, default=3, help="failures shrunk per run (one per signature)")
    ap.add_argument("--timeout", type=float, default=120.0, help="seconds a program may take")
    ap.add_argument("--perturb", type=int, metavar="N",
                    help="run the game with MALLOC_PERTURB_=N (freed memory reads as garbage on the ordinary "
                    "build); 0 gives none, also none inherited")
    ap.add_argument("--api", default=os.path.join(ROOT, "docs", "script-api.md"))
    ap.add_argument("--print", type=int, metavar="SEED", help="print the program of a seed")
    ap.add_argument("--kinds", action="store_true")
    ap.add_argument("--replay", help="run a saved program file")
    ap.add_argument("--shrink", action="store_true", help="with --replay: shrink it when it fails")
    ap.add_argument("--check-coverage", action="store_true",
                    help="fail unless every creatable class of the reference is made by some generated program")
    a = ap.parse_args()
    skip = {k for k in a.skip.split(",") if k}
    unknown = skip - ALL_KINDS
    if unknown:
        ap.error("unknown operation kinds: %s (see --kinds)" % ", ".join(sorted(unknown)))
    api = Api(a.api)
    skip_callbacks = [n for n in a.skip_callbacks.split(",") if n]
    unknown = set(skip_callbacks) - set(CALLBACK_GROUPS) - set(callback_table(api))
    if unknown:
        ap.error("unknown callbacks: %s" % ", ".join(sorted(unknown)))
    callbacks = callback_table(api, skip_callbacks) if a.callbacks else None
    ACCEPTED_LEAKS.extend(f for f in a.accept_leak.split(",") if f)
    PERTURB[0] = a.perturb
    if a.kinds:
        for kind, weight, names in KINDS:
            print("%-18s %5s  %s" % (kind, weight, " ".join(names)))
        print("with --callbacks:")
        for kind, weight in CALLBACK_KINDS:
            print("%-18s %5s" % (kind, weight))
        print("in callbacks' bodies:")
        for kind, weight in BODY_WEIGHTS.items():
            print("%-18s %5s" % (kind, weight))
        print("at the end (--skip leaves them out): %s" % " ".join(END_KINDS))
        return 0
    if a.print is not None:
        sys.stdout.write(make_program(api, a.print, skip, callbacks).text())
        return 0
    if a.check_coverage:
        return check_coverage(api, a.seed, a.programs, skip)
    if not a.build:
        ap.error("--build is required")
    runner = os.path.join(os.path.abspath(a.build), "bin", "lumaris-runner")
    out = os.path.abspath(a.out or os.path.join(a.build, "lifecycle"))
    os.makedirs(out, exist_ok=True)
    game = lay_out_game(out)
    if a.replay:
        lines = open(a.replay).readlines()
        sig, output = run_text(runner, game, "".join(lines), frames_of(lines), a.timeout)
        print(output[-4000:] if sig else "", end="")
        print("replay: %s" % (sig or "clean"))
        if sig and a.shrink:
            minimal, runs = shrink(runner, game, lines, sig, a.timeout)
            sys.stdout.write("".join(minimal))
            print("replay: shrunk to %d lines in %d runs" % (len(minimal), runs))
        return 1 if sig else 0

    started = time.time()
    programs = [(a.seed + i, make_program(api, a.seed + i, skip, callbacks)) for i in range(a.programs)]
    operations = sum(len(p.ops) for _, p in programs)
    batches = make_batches(programs, a.batch)
    failures = []  # (seeds, text, signature, output)
    ran = {"callbacks": 0, "bodies": 0, "operations": 0}  # what the game counted, in the runs of whole batches

    def one_batch(batch):
        return run_batch(runner, game, batch, skip, a.timeout, ran)

    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for found in pool.map(one_batch, batches):
            for seeds, text, sig, output in found:
                print("lifecycle: seed %s FAILED: %s" % ("+".join(map(str, seeds)), sig), flush=True)
                failures.append((seeds, text, sig, output))
    cpu = sum(os.times()[2:4])
    print("lifecycle: %d programs (%d starts of the game), %d operations in %.0f s (%d jobs; %.0f s of CPU), "
          "skipped kinds: %s" % (len(programs), len(batches), operations, time.time() - started, a.jobs, cpu,
                                 ",".join(sorted(skip)) or "none"))
    if callbacks is not None:
        print("lifecycle: with callbacks: %d callbacks called, %d bodies run, %d operations run (the game's counts "
              "in the starts that ended), %d body lines; callbacks never given a body: %s" % (
                  ran["callbacks"], ran["bodies"], ran["operations"],
                  sum(1 for _, p in programs for op in p.ops if op[1] == "body"), ",".join(skip_callbacks) or "none"))
    shrunk = set()
    for seeds, text, sig, output in failures:
        lines = text.splitlines(keepends=True)
        minimal, minimal_output = lines, output
        if sig not in shrunk and len(shrunk) < a.shrink_max:
            shrunk.add(sig)
            minimal, runs = shrink(runner, game, lines, sig, a.timeout)
            _, minimal_output = run_text(runner, game, "".join(minimal), frames_of(minimal), a.timeout)
            print("lifecycle: seed %s shrunk from %d to %d operations (%d runs)"
                  % ("+".join(map(str, seeds)), len(lines), len(minimal), runs))
        options = (" --callbacks" if callbacks is not None else "") + (
            " --skip-callbacks " + ",".join(skip_callbacks) if skip_callbacks else "")
        folder = save_finding(out, seeds, text, sig, output, minimal, minimal_output, skip, a.batch, options)
        print("lifecycle: seed %s: %s\n  saved in %s\n%s"
              % ("+".join(map(str, seeds)), sig, folder, "".join("    " + l for l in minimal[:40])))
    failed = sum(len(seeds) for seeds, *_ in failures)
    print("%d passed, %d failed" % (len(programs) - failed, failed))
    return 1 if failures else 0


def check_coverage(api, seed, programs, skip):
    """Every class a script can make is made by the programs of these seeds."""
    made = set()
    for i in range(programs):
        made |= make_program(api, seed + i, skip).made
    creatable = api.creatable()
    missing = sorted(creatable - made)
    print("lifecycle: %d creatable classes, made by %d programs: %s" % (len(creatable), programs,
                                                                         "all" if not missing else "missing " + ", ".join(missing)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
