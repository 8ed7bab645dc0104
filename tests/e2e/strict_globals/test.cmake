# A metatable on the globals that raises for a missing name: the engine's looks
# for what a game may leave out (the edition flag, the console's functions, a
# delayed call's function) are protected and the game goes on; a bare look
# raised outside every protected call and ended the program.
lumaris_runner_test(NAME strict_globals FRAMES 10)
