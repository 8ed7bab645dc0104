# Finalizers (__gc) of the scripts' proxies run at the start of the next
# frame, each in a protected call, never inside Lua's collector: not while the
# engine pushes a call's arguments or walks its lists, and an error in one is
# its own Error row. Every way a script gives a proxy its finalizer is taken:
# a field set, set again, rawset, a metatable shared by newproxy(p), a value
# that cannot be called. Before, a finalizer ran inside whatever allocation
# started the collector's step; its error there, outside every protected call,
# ended the process.
lumaris_runner_test(NAME script_finalizers FRAMES 40)
