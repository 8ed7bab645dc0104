"""Sprite rows: 10,000 32x32 and 100,000 4x4 moving alpha-blended textured sprites
in a 1024 x 768 window, through the platform's drawing alone
(bench_platform_sprites) and as entities made and moved from Lua (the game folder
bench/scenes/sprites run by the runner), against gl_floor's variants."""
import os
import shutil

from speed.table import HERE, Measure, Row, floor_variants, frame_result


def picture(ctx):
    def make():
        path = os.path.join(ctx.work, "sprite.png")
        ctx.run([ctx.program("gl_floor"), "write-sprite", path])
        return path
    return ctx.once("sprite.png", make)


def scene(ctx, count, size, move):
    """The sprite scene's game folder for this workload."""
    def make():
        folder = os.path.join(ctx.work, "scene-%d-%d-%s" % (count, size, move))
        shutil.copytree(os.path.join(HERE, "scenes", "sprites"), folder)
        os.makedirs(os.path.join(folder, "data", "Textures"))
        shutil.copy(picture(ctx), os.path.join(folder, "data", "Textures", "sprite.png"))
        with open(os.path.join(folder, "data", "Scripts", "Workload.lua"), "w") as f:
            f.write("COUNT, SIZE, MOVE = %d, %d, %s\n" % (count, size, "true" if move else "false"))
        return folder
    return ctx.once(("sprites", count, size, move), make)


def rows(ctx):
    out = []
    for count, size, key in ((10000, 32, "10k"), (100000, 4, "100k")):
        frames = lambda ctx: [str(ctx.frames), str(ctx.warmup)]
        engines = [
            Measure("platform drawing only", lambda ctx, c=count, s=size: frame_result(ctx.run(
                [ctx.program("bench_platform_sprites"), "sprites", str(c), str(s)] + frames(ctx) + [picture(ctx)]))),
            Measure("entities moved from Lua", lambda ctx, c=count, s=size: frame_result(ctx.engine(
                scene(ctx, c, s, True), frames=ctx.warmup + ctx.frames + 1, extra=["--frame-times", str(ctx.warmup), "--frame-phases"]))),
        ]
        if count == 100000:
            engines.append(Measure("entities standing still", lambda ctx, c=count, s=size: frame_result(ctx.engine(
                scene(ctx, c, s, False), frames=ctx.warmup + ctx.frames + 1,
                extra=["--frame-times", str(ctx.warmup), "--frame-phases"]))))
        out.append(Row(
            key=key, title="%s moving %dx%d alpha-blended textured sprites" % ("{:,}".format(count), size, size),
            note="1024x768 window, vsync off, ms per frame from one present to the next",
            floors=floor_variants(lambda ctx, c=count, s=size: ["sprites", str(c), str(s)] + frames(ctx)),
            engines=engines, goal=0.95))
    return out
