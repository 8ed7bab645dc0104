# Composition sequences and elements the script lets go before the engine takes them are deleted.
lumaris_runner_test(NAME composition_left_unplaced FRAMES 8 SHOTS 7:shown.bmp)
