# The sample's console command "exit 3" calls os.exit(3): the game ends in its
# own order after that frame (the players saved) and the program's code is 3.
lumaris_runner_test(NAME sample_console_exit GAME ${CMAKE_SOURCE_DIR} FRAMES 40
                    INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
