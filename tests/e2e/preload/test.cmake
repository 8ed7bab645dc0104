# The next screen's pictures load in the background while a level plays; the
# game ends when they are in (the frame count only bounds a broken preloader).
lumaris_runner_test(NAME preload FRAMES 20000 STEP 0.01)
# The same game with every thread start refused: each goes on without its thread.
lumaris_runner_test(NAME preload_without_threads FRAMES 20000 STEP 0.01
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect_without_threads.txt ARGS --refuse-thread-starts)
