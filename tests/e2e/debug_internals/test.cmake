# Scripts that look for the engine's internal C functions by every route of the
# debug library and call what they find with values those functions do not
# expect; the debug readers scripts keep still work (GameInit.lua).
lumaris_runner_test(NAME debug_internals FRAMES 6)
