# Buttons' pictures by state (up, over, down, disabled grey) and their hit test by
# pixel or by rectangle on a turned and scaled button, probed in screenshots while
# the injected pointer moves, presses and clicks; a captioned button shows its over
# picture and its caption's highlight wherever the pointer is on it (its middle,
# where the caption is hit too, included); a button, a slider and a check box
# under a half-faded parent draw every picture at half opacity. The caption's
# font is the block font of tests/e2e/text_layout.
set(gui_buttons_game ${CMAKE_BINARY_DIR}/e2e/gui_buttons-game)
file(REMOVE_RECURSE ${gui_buttons_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data ${CMAKE_CURRENT_LIST_DIR}/app.ini DESTINATION ${gui_buttons_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/text_layout/data/Font DESTINATION ${gui_buttons_game}/data)
lumaris_runner_test(NAME gui_buttons GAME ${gui_buttons_game} FRAMES 80
                    SHOTS 5:idle.bmp 10:over.bmp 15:clear.bmp 20:turned_clear.bmp 25:turned_over.bmp
                          30:rect_in.bmp 35:rect_out.bmp 40:pressed.bmp 45:held.bmp 49:released.bmp
                          57:disabled_over.bmp 72:caption_side.bmp 75:caption_middle.bmp
                    INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
