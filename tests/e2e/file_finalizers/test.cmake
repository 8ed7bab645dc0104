# The io library's file handles share one metatable, which scripts reach
# (getmetatable(io.stdout)). A __gc a script put there ran inside Lua's
# collector: while the engine pushed a callback's values its error ended the
# process ("Lua error outside a protected call"), and at the state's close it
# ran for the standard files after luabind's functions and classes were gone
# (a sprite or a Lua class made there was a segmentation fault). Now such a
# finalizer runs at the start of the next frame, with its file still open,
# and at the end of the game before the state closes; the file is closed
# after it.
lumaris_runner_test(NAME file_finalizers FRAMES 30)
