# Presses whose control stops taking input before the button is let go: the
# screen hidden or destroyed by the button's own press (or depress, or enter)
# callback or by a chunk, a control deeper in the screen, a button that
# disables itself while hidden, a slider's drag, a check box, a text and a
# list box, a control whose parent is stopped or that is made inactive. None
# gets a release or runs its action when it takes input again, long after the
# player let go. Beside them the presses whose control goes on taking input
# (disabled, hidden or detached by its press), which hear their release.
# The button's pictures are those of tests/e2e/gui_buttons, the font the block
# font of tests/e2e/text_layout.
set(gui_press_endings_game ${CMAKE_BINARY_DIR}/e2e/gui_press_endings-game)
file(REMOVE_RECURSE ${gui_press_endings_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data ${CMAKE_CURRENT_LIST_DIR}/app.ini DESTINATION ${gui_press_endings_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/gui_buttons/data/Resource ${CMAKE_SOURCE_DIR}/tests/e2e/gui_buttons/data/Texture
          ${CMAKE_SOURCE_DIR}/tests/e2e/text_layout/data/Font DESTINATION ${gui_press_endings_game}/data)
lumaris_runner_test(NAME gui_press_endings GAME ${gui_press_endings_game} FRAMES 230
                    INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
