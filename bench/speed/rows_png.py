"""PNG rows: pictures loaded as textures (read, decoded, uploaded, freed) by the
platform (bench_platform_sprites pictures) against a bare program that reads and
decodes them with SDL_image and uploads them into GL textures as the decoder gave
them (gl_floor pictures), in the floor's process variants. The main row is a set
of photo-like pictures written at bench time (tools/gen/make_photo_pictures.py:
gradients, soft and sharp shapes, grain, every second one with alpha); the second
is the sample's font sheet, a small, flat picture."""
import os

from speed.table import FLOOR_VARIANTS, ROOT, Measure, Row, time_result

PHOTOS = 21
ROUNDS = 5  # rounds over the whole set per run (the median round counts)
SHEET_ROUNDS = 30


def photos(ctx):
    def make():
        folder = os.path.join(ctx.work, "photos")
        ctx.run(["/usr/bin/python3", os.path.join(ROOT, "tools", "gen", "make_photo_pictures.py"), folder,
                 str(PHOTOS)])
        return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".png"))
    return ctx.once("photos", make)


def row(key, title, files, rounds):
    floors = [Measure("bare decode + upload" + ("" if name == "plain" else " " + name),
                      lambda ctx, s=s: time_result(ctx.run(
                          [ctx.program("gl_floor"), "pictures", str(rounds)] + files(ctx) + s), "load-ms"))
              for name, s in FLOOR_VARIANTS if name in ("plain", "heap", "heap glthread")]
    engine = [Measure("platform", lambda ctx: time_result(ctx.run(
        [ctx.program("bench_platform_sprites"), "pictures", str(rounds)] + files(ctx)), "load-ms"))]
    return Row(key=key, title=title, note="ms per round over the pictures (each read, decoded, uploaded, freed)",
               floors=floors, engines=engine, goal=0.95 if key == "png" else None)


def rows(ctx):
    sheet = os.path.join(ROOT, "data", "Font", "comics_0.png")
    return [
        row("png", "%d photo-like PNGs (640x480 to 1366x768, half with alpha) loaded as textures" % PHOTOS,
            photos, ROUNDS),
        row("png-sheet", "PNG font sheet, 1024x512, loaded as a texture", lambda ctx: [sheet], SHEET_ROUNDS),
    ]
