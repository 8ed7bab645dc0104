"""The hidden-object scene row: a level built by Lua the way the sample's level is
(bench/scenes/hidden_objects), shown full screen in the desktop-scaled mode (the
1024x768 logical screen on a 1920x1080 screen): four full-screen layers with
alpha, 150 game objects whose hover the play field tests every frame (the mouse
moves every frame), three particle systems of 500 particles (a system holds at
most 500), the task panel with its texts, the inventory's slots, and a 640x360
movie playing. Its floor (gl_floor scene) draws the same pictures at the same
places with raw GL, steps the same particle record, and decodes the same movie
with libtheora, converting it in a shader; drawn at the desktop's size as the
engine does, and in some variants ("canvas") at the logical size into a texture
that is then scaled into the window once."""
import math
import os
import random
import shutil
import struct

from speed.table import HERE, ROOT, Measure, Row, floor_variants, frame_result

SCREEN = (1920, 1080)
LOGICAL = (1024, 768)
OBJECTS = 150
KINDS = ["anchor", "starfish", "bottle", "shell", "compass", "fish", "feather", "pearl", "key", "crate",
         "chest_closed"]
TASKS = 8  # the first eight kinds, one task each
TASK_TEXTS = ["Anchors", "Starfish", "Bottles", "Shells", "Compasses", "Fish", "Feathers", "Pearls"]  # strings.txt
EMITTERS = [(220, 210), (520, 330), (820, 240)]  # the first three objects carry a particle system
VIDEO = dict(x=600, y=250, z=-2.5, size=(640, 360), fps=30, frames=60)
PANEL_H, TEXT_SCALE, TEXT_COLOUR = 120, 0.42, "0xFFF4E4C0"
SLOTS = [(765, 709), (864, 709), (963, 709)]
# The floor variants also drawn the other way (--canvas): the scene at the logical
# size into a texture, scaled into the window once.
CANVAS_VARIANTS = ("heap", "heap glthread ring late-swap", "heap glthread ring parts8 first4 late-swap")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def particle_record():
    """The scene's particle file: sparks rising and fading, emitted faster than 500
    live ones need, so that each system stays at its 500 (the record's layout is
    that of tools/gen/make_particles.py)."""
    data = struct.pack("<Iiffffff", 0, 420, -1.0, 1.2, 1.8, 0.0, 1.2, 0.0)
    data = data[:28] + bytes([0, 0, 0, 0])
    data += struct.pack("<8f", 50.0, 120.0, -10.0, 20.0, 0.0, 10.0, -20.0, 20.0)
    data += struct.pack("<6f", 1.2, 0.2, 0.5, 0.0, 3.0, 1.0)
    data += struct.pack("<8f", 1.0, 0.85, 0.4, 1.0, 1.0, 0.4, 0.1, 0.0)
    data += struct.pack("<2f", 0.2, 0.0)
    assert len(data) == 128
    return data


def lua(value):
    if isinstance(value, dict):
        return "{ " + ", ".join("%s = %s" % (k, lua(v)) for k, v in value.items()) + " }"
    if isinstance(value, (list, tuple)):
        return "{ " + ", ".join(lua(v) for v in value) + " }"
    if isinstance(value, str):
        return '"%s"' % value.replace("\\", "\\\\")
    if isinstance(value, bool):
        return "true" if value else "false"
    return repr(value)


def make_scene(ctx):
    """The game folder and the floor's scene file in it; returns (folder, scene file)."""
    folder = os.path.join(ctx.work, "hidden-objects")
    shutil.copytree(os.path.join(HERE, "scenes", "hidden_objects"), folder)
    tex = os.path.join(folder, "data", "Texture", "Scene")
    os.makedirs(tex)
    ctx.run([ctx.program("gl_floor"), "write-layers", tex])
    for kind in KINDS + ["panel", "slot"]:
        shutil.copy(os.path.join(ROOT, "data", "Texture", "Level", kind + ".png"), tex)
    shutil.copy(os.path.join(ROOT, "data", "Texture", "Sample", "spark.png"), tex)
    shutil.copytree(os.path.join(ROOT, "data", "Font"), os.path.join(folder, "data", "Font"))
    os.makedirs(os.path.join(folder, "data", "Particles"))
    with open(os.path.join(folder, "data", "Particles", "sparks.psi"), "wb") as f:
        f.write(particle_record())
    os.makedirs(os.path.join(folder, "data", "Video"))
    ctx.run([ctx.program("lumaris-make-movie"), os.path.join(folder, "data", "Video", "scene.ogv"),
             "--size", "%dx%d" % VIDEO["size"], "--fps", str(VIDEO["fps"]), "--frames", str(VIDEO["frames"]),
             "--pattern", "frames"])

    rnd = random.Random(1)
    size = {k: png_size(os.path.join(tex, k + ".png")) for k in KINDS + ["panel", "slot"]}
    layers = [dict(file="data/Texture/Scene/layer%d.png" % i, z=z) for i, z in ((1, -4.0), (2, -3.0), (3, -2.0), (4, 1.5))]
    objects = []
    for i in range(OBJECTS):
        kind = KINDS[i % len(KINDS)]
        w, h = size[kind]
        x, y = EMITTERS[i] if i < len(EMITTERS) else (rnd.randint(60, 964), rnd.randint(60, 600))
        o = dict(name="thing%03d" % i, file="data/Texture/Scene/%s.png" % kind, w=w, h=h, x=x, y=y,
                 z=round(rnd.uniform(0.1, 0.9), 3), angle=rnd.randint(-30, 30))
        if i < len(EMITTERS):
            o["particles"] = "data\\Particles\\sparks.psi"
        objects.append(o)
    tasks = [dict(id="TASK_%d" % (k + 1), objects=[o["name"] for i, o in enumerate(objects) if i % len(KINDS) == k])
             for k in range(TASKS)]
    top = LOGICAL[1] - PANEL_H
    entries = [dict(x=44 + 340 * (n // 4), y=top + 28 + 24 * (n % 4)) for n in range(TASKS)]
    layout = dict(layers=layers, objects=objects, tasks=tasks,
                  video=dict(file="data/Video/scene.ogv", x=VIDEO["x"], y=VIDEO["y"], z=VIDEO["z"]),
                  panel=dict(file="data/Texture/Scene/panel.png", h=PANEL_H, scale=TEXT_SCALE, colour=TEXT_COLOUR,
                             entries=entries),
                  slots=[dict(file="data/Texture/Scene/slot.png", w=size["slot"][0], h=size["slot"][1], x=x, y=y)
                         for x, y in SLOTS])
    with open(os.path.join(folder, "data", "Scripts", "Layout.lua"), "w") as f:
        f.write("-- Written by bench/speed/rows_scene.py: the places of the scene's pictures.\nLAYOUT = %s\n"
                % lua(layout))

    # The floor: the same pictures in the engine's drawing order (the level
    # screen's children by depth: three layers, the movie, the objects each with
    # its particles, the front layer; then the panel and its texts, the slots).
    lines = ["screen %d %d %d %d" % (LOGICAL + SCREEN)]
    for name in ["layer1", "layer2", "layer3", "layer4"] + KINDS + ["panel", "slot", "spark"]:
        lines.append("texture %s data/Texture/Scene/%s.png" % (name, name))
    lines.append("texture font data/Font/comics_0.png")
    full = "%d %d %d %d 0 0xFFFFFFFF alpha" % (LOGICAL[0] / 2, LOGICAL[1] / 2, LOGICAL[0], LOGICAL[1])
    lines += ["quad layer%d %s" % (i, full) for i in (1, 2, 3)]
    lines.append("video data/Video/scene.ogv %d %d" % (VIDEO["x"], VIDEO["y"]))
    for o in sorted(objects, key=lambda o: o["z"]):
        kind = os.path.splitext(os.path.basename(o["file"]))[0]
        lines.append("quad %s %d %d %d %d %d 0xFFFFFFFF alpha" % (kind, o["x"], o["y"], o["w"], o["h"], o["angle"]))
        if "particles" in o:
            lines.append("particles spark data/Particles/sparks.psi %d %d" % (o["x"], o["y"]))
    lines.append("quad layer4 " + full)
    lines.append("quad panel %d %d %d %d 0 0xFFFFFFFF alpha" % (LOGICAL[0] / 2, top + PANEL_H / 2, LOGICAL[0], PANEL_H))
    for t, e in zip(tasks, entries):
        text = "%s (%d)" % (TASK_TEXTS[int(t["id"].split("_")[1]) - 1], len(t["objects"]))
        lines.append("text font data/Font/comics.fnt %d %d %s %s %s" % (e["x"], e["y"], TEXT_SCALE, TEXT_COLOUR, text))
    for x, y in SLOTS:
        lines.append("quad slot %d %d %d %d 0 0xFFFFFFFF alpha" % ((x, y) + size["slot"]))
    scene_file = os.path.join(folder, "floor-scene.txt")
    with open(scene_file, "w") as f:
        f.write("\n".join(lines) + "\n")
    return folder, scene_file


def mouse_path(ctx):
    """The runner's input: the mouse moves over the play field every frame."""
    def make():
        path = os.path.join(ctx.work, "hidden-objects-mouse.txt")
        with open(path, "w") as f:
            for n in range(ctx.warmup + ctx.frames + 2):
                f.write("%d move %d %d\n" % (n, 512 + 450 * math.sin(n * 0.013), 330 + 270 * math.sin(n * 0.021)))
        return path
    return ctx.once("hidden-objects-mouse", make)


def love(ctx, scene, canvas):
    """The scene drawn by LÖVE (bench/love/hidden_objects), from the floor's scene
    file: into a canvas of the logical size scaled into the window once, or
    (canvas False) at the desktop's size through a scaling transform, the way the
    engine draws."""
    env = dict(ctx.env(SCREEN), LUMARIS_LOVE_SCENE=scene(ctx)[1], LUMARIS_LOVE_FRAMES=str(ctx.frames),
               LUMARIS_LOVE_WARMUP=str(ctx.warmup), LUMARIS_LOVE_CANVAS="1" if canvas else "0",
               XDG_DATA_HOME=os.path.join(ctx.work, "love"))
    return frame_result(ctx.run([shutil.which("love"), os.path.join(HERE, "love", "hidden_objects")], env=env))


def rows(ctx):
    scene = lambda ctx: ctx.once("hidden-objects", lambda: make_scene(ctx))
    # Where LÖVE is installed, the same scene drawn by it is measured beside (a
    # comparison; nothing needs it).
    others = [Measure("LÖVE (desktop size)", lambda ctx: love(ctx, scene, False)),
              Measure("LÖVE (canvas)", lambda ctx: love(ctx, scene, True))] if shutil.which("love") else []
    return [Row(
        key="scene", title="hidden-object scene, 1024x768 desktop-scaled on 1920x1080",
        note="4 full-screen alpha layers, 150 objects hover-tested, 3 x 500 particles, task panel, 640x360 movie",
        floors=floor_variants(lambda ctx: ["scene", scene(ctx)[1], str(ctx.frames), str(ctx.warmup)], screen=SCREEN,
                              extra=[(" canvas", ["--canvas"], CANVAS_VARIANTS)]),
        engines=[Measure("level from Lua", lambda ctx: frame_result(ctx.engine(
            scene(ctx)[0], frames=ctx.warmup + ctx.frames + 1, screen=SCREEN,
            extra=["--frame-times", str(ctx.warmup), "--input", mouse_path(ctx)])))],
        others=others, goal=0.95, other_way="canvas")]
