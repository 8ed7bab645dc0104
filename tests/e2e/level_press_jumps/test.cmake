# A press that jumps, in one frame (a tap), from an object of the panel or the
# inventory onto an object of the play field, or back: it goes to what lies
# under it then, and the level's check of the panel's and the inventory's
# objects under the mouse sees where it went (before, they still named where
# the pointer had been: a find was lost as a press on nothing, and a miss was
# taken for a press on the panel).
set(level_press_jumps_game ${CMAKE_BINARY_DIR}/e2e/level_press_jumps-game)
file(REMOVE_RECURSE ${level_press_jumps_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data ${CMAKE_CURRENT_LIST_DIR}/app.ini DESTINATION ${level_press_jumps_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/level_play/data/Texture DESTINATION ${level_press_jumps_game}/data)
lumaris_runner_test(NAME level_press_jumps GAME ${level_press_jumps_game} FRAMES 85
                    INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
