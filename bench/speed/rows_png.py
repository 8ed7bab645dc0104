"""The PNG row: loading a picture as a texture against a bare decode."""
import os

from speed.table import ROOT, Measure, Row, time_result


def rows(ctx):
    png = os.path.join(ROOT, "data", "Font", "comics_0.png")
    return [Row(
        key="png", title="PNG load, 1024x512 (decode + upload) vs a bare decode",
        floors=[Measure("bare decode", lambda ctx: time_result(ctx.run([ctx.program("gl_floor"), "png", png, "30"]),
                                                               "load-ms"))],
        engines=[Measure("platform", lambda ctx: time_result(
            ctx.run([ctx.program("bench_platform_sprites"), "png", png, "30"]), "load-ms"))])]
