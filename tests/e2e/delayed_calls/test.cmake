lumaris_runner_test(NAME delayed_calls FRAMES 30 STEP 0.1)
