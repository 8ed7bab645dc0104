# An entity handed to the engine through another script value of it is the engine's.
lumaris_runner_test(NAME handed_over_by_another_value FRAMES 8)
