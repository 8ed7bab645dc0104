# The library functions the engine gives in its own forms (patterns,
# table.remove, the debug library's metatables, newproxy under a hook), used
# in every form a game's script uses them.
lumaris_runner_test(NAME library_forms FRAMES 8 STEP 0.05)
