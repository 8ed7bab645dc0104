# Finalizers (__finalize) of objects of classes a script declared, one based
# on an engine class, made and dropped every frame: each runs at a safe point
# in a protected call, once, its error an Error row, the object's C++ part
# whole until it ran; those alive at the end run before the state closes.
# Before, luabind called them inside Lua's collector, and an error there ended
# the process ("Lua error outside a protected call").
lumaris_runner_test(NAME class_finalizers FRAMES 40)
