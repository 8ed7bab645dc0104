# Frames effectors on a scripted screen's objects, colour strings, the sprite
# point test with a Vector, tool folders, Vector:Rotate, a missing video, the
# window icon that is not there and the init group that stops at its first
# failure.
lumaris_runner_test(NAME script_surface FRAMES 42 STEP 0.05 SHOTS 2:shot02.bmp 40:shot40.bmp)
