lumaris_runner_test(NAME edition_ce FRAMES 1)
