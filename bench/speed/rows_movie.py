"""Movie rows: a 1280x720 Theora movie (written at bench time by the repository's
movie maker) played through the movie entity, every frame decoded, converted and
shown in the 1024x768 window (the game folder bench/scenes/movie, run by the
runner with a time step of one movie frame), against libogg + libtheora decoding
the same file bare (gl_floor theora), and against a bare player that shows each
frame too (gl_floor theora --show: the planes uploaded, converted by a shader,
drawn, swapped)."""
import os
import shutil

from speed.table import HERE, FLOOR_VARIANTS, Measure, Row, frame_result

FPS = 25
MOVIE_FRAMES = 50  # the movie repeats: enough for a steady state, quick to write


def movie(ctx):
    def make():
        path = os.path.join(ctx.work, "movie-720p.ogv")
        ctx.run([ctx.program("lumaris-make-movie"), path, "--pattern", "detail", "--size", "1280x720", "--fps",
                 str(FPS), "--frames", str(MOVIE_FRAMES)])
        return path
    return ctx.once("movie-720p.ogv", make)


def scene(ctx):
    def make():
        folder = os.path.join(ctx.work, "scene-movie")
        shutil.copytree(os.path.join(HERE, "scenes", "movie"), folder)
        os.makedirs(os.path.join(folder, "data", "Video"))
        shutil.copy(movie(ctx), os.path.join(folder, "data", "Video", "movie.ogv"))
        return folder
    return ctx.once("scene-movie", make)


def rows(ctx):
    frames = lambda ctx: [str(ctx.frames), str(ctx.warmup)]
    engine = [Measure("movie entity from Lua, shown", lambda ctx: frame_result(ctx.engine(
        scene(ctx), frames=ctx.warmup + ctx.frames + 1,
        extra=["--step", str(1.0 / FPS), "--frame-times", str(ctx.warmup)])))]
    bare = [Measure("bare decode" + (" " + name if name != "plain" else ""), lambda ctx, s=s: frame_result(
        ctx.run([ctx.program("gl_floor"), "theora", movie(ctx)] + frames(ctx) + s)))
        for name, s in FLOOR_VARIANTS if name in ("plain", "heap")]
    shown = [Measure("decode + show " + name, lambda ctx, s=s: frame_result(
        ctx.run([ctx.program("gl_floor"), "theora", movie(ctx)] + frames(ctx) + ["--show"] + s)))
        for name, s in FLOOR_VARIANTS]
    note = "ms per movie frame (the engine: from one present to the next, one movie frame per game frame)"
    return [
        Row(key="movie", title="1280x720 Theora movie through the movie entity vs bare libtheora decoding",
            note=note, floors=bare, engines=engine, goal=0.7),
        Row(key="movie-shown", title="1280x720 Theora movie through the movie entity vs a bare player showing it",
            note=note, floors=shown, engines=engine),
    ]
