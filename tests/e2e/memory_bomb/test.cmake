# A script that allocates without end, under a small memory bound for the
# scripts (app.ini): it gets "not enough memory", its garbage is collected and
# the game goes on (its frames run, later script calls work). Before, nothing
# bounded the scripts' memory: the process grew until the system refused, and
# then died on a failed allocation in another thread.
lumaris_runner_test(NAME memory_bomb FRAMES 40)
