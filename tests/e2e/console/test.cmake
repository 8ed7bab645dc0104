lumaris_runner_test(NAME console FRAMES 60 SHOTS 12:console.bmp 23:closed.bmp)
# The close box ends a wait in BlockExecution (and then the program).
lumaris_runner_test(NAME console_block_exit FRAMES 200 INPUT ${CMAKE_CURRENT_LIST_DIR}/input_exit.txt
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect_exit.txt)
# The runner's text lines type into the console as keys do (they reached only
# text fields before: the console read none of them).
lumaris_runner_test(NAME console_text FRAMES 60 INPUT ${CMAKE_CURRENT_LIST_DIR}/input_text.txt
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect_text.txt)
# A text line with the console's key in it ("~" or "`") closes the console, as
# typing it on a keyboard does.
lumaris_runner_test(NAME console_text_grave FRAMES 12 INPUT ${CMAKE_CURRENT_LIST_DIR}/input_grave.txt
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect_grave.txt)
