# What the script reference says of screens, run: a screen takes no clicks and
# no key; a screen's Stop and Go leave its controls' presses alone; a closing
# screen keeps the focus and the mouse for its fade-out; CreateScriptedScreen
# runs its file at every call; a text keeps its text after SetStringTable. The
# button's pictures are those of tests/e2e/gui_buttons, the font the block font
# of tests/e2e/text_layout.
set(screen_rules_game ${CMAKE_BINARY_DIR}/e2e/screen_rules-game)
file(REMOVE_RECURSE ${screen_rules_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data ${CMAKE_CURRENT_LIST_DIR}/app.ini DESTINATION ${screen_rules_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/gui_buttons/data/Resource ${CMAKE_SOURCE_DIR}/tests/e2e/gui_buttons/data/Texture
          ${CMAKE_SOURCE_DIR}/tests/e2e/text_layout/data/Font DESTINATION ${screen_rules_game}/data)
lumaris_runner_test(NAME screen_rules GAME ${screen_rules_game} FRAMES 102 SHOTS 11:stopped.bmp 17:after_go.bmp 28:clicked.bmp
                    INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
