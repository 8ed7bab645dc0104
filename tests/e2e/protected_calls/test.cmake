# A wrong argument under a script's own pcall or xpcall reads as the engine's
# report of it does, after the script's line (before, the script got luabind's
# C++ signatures, and later the text without the line).
lumaris_runner_test(NAME protected_calls FRAMES 2)
