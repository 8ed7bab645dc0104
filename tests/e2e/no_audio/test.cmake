lumaris_runner_test(NAME no_audio FRAMES 4 ENV SDL_AUDIODRIVER=no-such-audio-driver)
