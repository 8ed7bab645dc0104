# Controls inside controls follow the hover rule by layer and depth: a button
# inside a button and above it takes the mouse where both are, one below it
# leaves it; a slider, a check box and a text field inside a button take it; a
# screen's button below the screen is covered by it. A click runs the action
# of the control on top only. A button and its caption (GetCaption) keep the
# mouse together, while a text the script attached itself is a control of its
# own. The pictures (the game's buttons, the block font of tests/e2e/text_layout)
# are those of tests/e2e/gui_buttons.
set(gui_nested_game ${CMAKE_BINARY_DIR}/e2e/gui_nested_controls-game)
file(REMOVE_RECURSE ${gui_nested_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/gui_buttons/data/Resource ${CMAKE_SOURCE_DIR}/tests/e2e/gui_buttons/data/Texture
     ${CMAKE_SOURCE_DIR}/tests/e2e/text_layout/data/Font DESTINATION ${gui_nested_game}/data)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data ${CMAKE_CURRENT_LIST_DIR}/app.ini DESTINATION ${gui_nested_game})
lumaris_runner_test(NAME gui_nested_controls GAME ${gui_nested_game} FRAMES 80
                    SHOTS 4:idle.bmp 9:nested_above.bmp 17:nested_under.bmp 25:slider.bmp 37:field.bmp
                          50:covered.bmp 58:caption.bmp 66:label.bmp 74:label_off.bmp
                    INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
