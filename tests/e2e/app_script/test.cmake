lumaris_runner_test(NAME app_script FRAMES 30 STEP 0.25 ENV SDL_AUDIODRIVER=no-such-audio-driver)
