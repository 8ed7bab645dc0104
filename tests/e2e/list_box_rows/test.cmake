# The rows a list box shows (its rectangle's height against its rows); the font
# is text_layout's block font.
set(list_box_rows_game ${CMAKE_BINARY_DIR}/e2e/list_box_rows-game)
file(REMOVE_RECURSE ${list_box_rows_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${list_box_rows_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/text_layout/data/Font DESTINATION ${list_box_rows_game}/data)
lumaris_runner_test(NAME list_box_rows GAME ${list_box_rows_game} FRAMES 9 SHOTS 2:rows.bmp)
