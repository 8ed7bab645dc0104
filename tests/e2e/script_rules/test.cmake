lumaris_runner_test(NAME script_rules FRAMES 12 STEP 0.05)
