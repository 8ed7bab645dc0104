# Lua's library functions that the engine used for its own steps (the
# traceback of its error rows, the collections after a scripted screen goes),
# replaced by the game's script: a traceback that takes 256 MB and keeps it,
# one that fails, one that is a number, the debug table gone; collectgarbage
# that does nothing. Before, the engine called the script's: the hungry one ran
# outside the scripts' memory bound and its memory then failed every later
# script call ("not enough memory"), the others took the traceback from every
# row, and the screen's object was not collected until the game ended.
lumaris_runner_test(NAME replaced_globals FRAMES 12)
