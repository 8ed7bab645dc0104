# The game folder is assembled in the build tree: this test's scripts, the
# sample's scene helpers and the repository's generated fonts (so the test runs
# from any build folder).
set(fonts_game ${CMAKE_BINARY_DIR}/e2e/fonts-game)
file(REMOVE_RECURSE ${fonts_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${fonts_game})
file(COPY ${CMAKE_SOURCE_DIR}/data/Font DESTINATION ${fonts_game}/data)
file(COPY ${CMAKE_SOURCE_DIR}/data/Scripts/Sample/Scene.lua DESTINATION ${fonts_game}/data/Scripts/Sample)
lumaris_runner_test(NAME fonts GAME ${fonts_game} FRAMES 3 SHOTS 2:fonts.png)
