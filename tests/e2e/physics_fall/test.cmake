# A falling box at a level's own world scale (held to 2 pixels a step) and at
# the scale and gravity the script reference gives for a natural fall.
lumaris_runner_test(NAME physics_fall FRAMES 252)
