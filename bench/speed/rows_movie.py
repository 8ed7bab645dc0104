"""Movie rows: a 1280x720 Theora movie (written at bench time by the repository's
movie maker: a detailed clip, and an easy one, a test card) played through the
movie entity, every frame decoded, converted and shown in the 1024x768 window (the game folder bench/scenes/movie, run by the
runner with a time step of one movie frame), against libogg + libtheora decoding
the same file bare (gl_floor theora), and against a bare player that shows each
frame too (gl_floor theora --show: the planes uploaded, converted by a shader,
drawn, swapped), each pixel from its nearest texels or (--filtered) as the
engine draws the picture, filtered and blended."""
import os
import shutil

from speed.table import HERE, FLOOR_VARIANTS, Measure, Row, frame_result

FPS = 25
MOVIE_FRAMES = 50  # the movie repeats: enough for a steady state, quick to write


# The clips: a detailed one like filmed footage (grain, moving waves, a drifting
# shape: decoding is the long work) and an easy one (a test card: flat bars, a
# sliding box: showing the frames is).
CLIPS = [("", "detail"), ("-easy", "testcard")]
# The bare player's variants also run drawing the picture the engine's way.
FILTERED_VARIANTS = ("heap", "heap ring late-swap", "heap glthread ring late-swap")


def movie(ctx, pattern):
    def make():
        path = os.path.join(ctx.work, "movie-720p-%s.ogv" % pattern)
        ctx.run([ctx.program("lumaris-make-movie"), path, "--pattern", pattern, "--size", "1280x720", "--fps",
                 str(FPS), "--frames", str(MOVIE_FRAMES)])
        return path
    return ctx.once("movie-720p-" + pattern, make)


def scene(ctx, pattern):
    def make():
        folder = os.path.join(ctx.work, "scene-movie-" + pattern)
        shutil.copytree(os.path.join(HERE, "scenes", "movie"), folder)
        os.makedirs(os.path.join(folder, "data", "Video"))
        shutil.copy(movie(ctx, pattern), os.path.join(folder, "data", "Video", "movie.ogv"))
        return folder
    return ctx.once("scene-movie-" + pattern, make)


def rows(ctx):
    frames = lambda ctx: [str(ctx.frames), str(ctx.warmup)]
    note = "ms per movie frame (the engine: from one present to the next, one movie frame per game frame)"
    out = []
    for suffix, pattern in CLIPS:
        clip = "" if pattern == "detail" else " (easy: a test card)"
        engine = [Measure("movie entity from Lua, shown", lambda ctx, p=pattern: frame_result(ctx.engine(
            scene(ctx, p), frames=ctx.warmup + ctx.frames + 1,
            extra=["--step", str(1.0 / FPS), "--frame-times", str(ctx.warmup)])))]
        bare = [Measure("bare decode" + (" " + name if name != "plain" else ""), lambda ctx, s=s, p=pattern:
                        frame_result(ctx.run([ctx.program("gl_floor"), "theora", movie(ctx, p)] + frames(ctx) + s)))
                for name, s in FLOOR_VARIANTS if name in ("plain", "heap")]
        # The bare player shows each frame as is cheapest (each pixel its nearest
        # texels, nothing blended) and, in some variants, as the engine draws its
        # movie's picture (filtered as it is scaled, blended over the frame).
        shown = [Measure("decode + show %s %s" % (way, name), lambda ctx, s=s, p=pattern, w=w: frame_result(
            ctx.run([ctx.program("gl_floor"), "theora", movie(ctx, p)] + frames(ctx) + ["--show"] + s + w)))
            for way, w, names in (("nearest", [], None), ("filtered", ["--filtered"], FILTERED_VARIANTS))
            for name, s in FLOOR_VARIANTS if "parts" not in name and (names is None or name in names)]
        out += [
            Row(key="movie" + suffix, title="1280x720 Theora movie%s through the movie entity vs bare libtheora "
                "decoding" % clip, note=note, floors=bare, engines=engine, goal=0.7 if not suffix else None),
            Row(key="movie%s-shown" % suffix, title="1280x720 Theora movie%s through the movie entity vs a bare "
                "player showing it" % clip, note=note, floors=shown, engines=engine, goal=0.95, other_way="nearest"),
        ]
    return out
