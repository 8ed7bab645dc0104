lumaris_runner_test(NAME graphics_fail FRAMES 3 EXIT_CODE 2 ENV SDL_VIDEODRIVER=no-such-video-driver)
