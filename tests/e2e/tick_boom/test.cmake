# A screen whose update raises an error with a new text every frame
# ("tick boom 1", "tick boom 2", ...). Before, each frame wrote a row: 201 rows
# in 200 frames, about 79 MB of Log.html an hour.
lumaris_runner_test(NAME tick_boom FRAMES 200)
