# Scripts that keep their memory at its bound (app.ini: 48 MB): the engine's
# next calls into them (a scripted screen's OnDefaultUpdate every frame) still
# run, and the game goes on. Before, the engine's own first value pushed for
# such a call was refused by the bound outside every protected call, and Lua
# ended the process ("Lua error outside a protected call: not enough memory").
lumaris_runner_test(NAME memory_held_at_bound FRAMES 12)
