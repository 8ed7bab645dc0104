lumaris_runner_test(NAME bare_references FRAMES 8)
