# A wrong argument under a script's own pcall or xpcall reads as the engine's
# report of it does (before, the script got luabind's C++ signatures).
lumaris_runner_test(NAME protected_calls FRAMES 2)
