lumaris_runner_test(NAME console FRAMES 60 SHOTS 12:console.bmp 23:closed.bmp)
# The close box ends a wait in BlockExecution (and then the program).
lumaris_runner_test(NAME console_block_exit FRAMES 200 INPUT ${CMAKE_CURRENT_LIST_DIR}/input_exit.txt
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect_exit.txt)
