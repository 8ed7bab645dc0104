# The game folder is assembled in the build tree: this test's scripts and the
# repository's generated fonts.
set(fonts_game ${CMAKE_BINARY_DIR}/e2e/fonts-game)
file(REMOVE_RECURSE ${fonts_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${fonts_game})
file(COPY ${CMAKE_SOURCE_DIR}/data/Font DESTINATION ${fonts_game}/data)
lumaris_runner_test(NAME fonts GAME ${fonts_game} FRAMES 3 SHOTS 2:fonts.png)
