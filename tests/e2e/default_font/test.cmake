# The default font's settings: the sample's comics.fnt, and the same file under
# another name.
set(default_font_game ${CMAKE_BINARY_DIR}/e2e/default_font-game)
file(REMOVE_RECURSE ${default_font_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${default_font_game})
file(COPY ${CMAKE_SOURCE_DIR}/data/Font/comics.fnt ${CMAKE_SOURCE_DIR}/data/Font/comics_0.png
     DESTINATION ${default_font_game}/data/Font)
configure_file(${CMAKE_SOURCE_DIR}/data/Font/comics.fnt ${default_font_game}/data/Font/plain.fnt COPYONLY)
lumaris_runner_test(NAME default_font GAME ${default_font_game} FRAMES 5)
