# A callback missing from a screen's class is named once and counted, not
# written every frame; the log stays small.
lumaris_runner_test(NAME log_floods FRAMES 1000)
