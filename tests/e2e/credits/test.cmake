# The credits roll with the repository's fonts, logos and texts: nothing drawn
# before its rectangle is set, then the roll drawn only inside it.
set(credits_game ${CMAKE_BINARY_DIR}/e2e/credits-game)
file(REMOVE_RECURSE ${credits_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${credits_game})
file(COPY ${CMAKE_SOURCE_DIR}/data/Font ${CMAKE_SOURCE_DIR}/data/Texts DESTINATION ${credits_game}/data)
file(COPY ${CMAKE_SOURCE_DIR}/data/Texture/Logo DESTINATION ${credits_game}/data/Texture)
lumaris_runner_test(NAME credits GAME ${credits_game} FRAMES 121 STEP 0.05 SHOTS 3:before.bmp 120:rolling.bmp)

# The roll's layout on pixels: the same game with the block font of
# tests/e2e/text_layout (solid 8 x 20 glyphs on a 10-pixel advance) as the
# roll's font.
set(credits_blocks ${CMAKE_BINARY_DIR}/e2e/credits-blocks-game)
file(REMOVE_RECURSE ${credits_blocks})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${credits_blocks})
file(COPY ${CMAKE_SOURCE_DIR}/data/Font ${CMAKE_SOURCE_DIR}/data/Texts DESTINATION ${credits_blocks}/data)
file(COPY ${CMAKE_SOURCE_DIR}/data/Texture/Logo DESTINATION ${credits_blocks}/data/Texture)
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/text_layout/data/Font/blocks_0.png DESTINATION ${credits_blocks}/data/Font)
configure_file(${CMAKE_SOURCE_DIR}/tests/e2e/text_layout/data/Font/blocks.fnt
               ${credits_blocks}/data/Font/comics_big.fnt COPYONLY)
lumaris_runner_test(NAME credits_layout GAME ${credits_blocks} FRAMES 222 STEP 0.1 SHOTS 221:layout.bmp
                    INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt EXPECT ${CMAKE_CURRENT_LIST_DIR}/layout_expect.txt)
# The same roll with another text table loaded while it rolls: its headings,
# read from the table at every drawing, follow it (the texts of
# CreateTextEntity keep theirs, tests/e2e/screen_rules).
lumaris_runner_test(NAME credits_language GAME ${credits_blocks} FRAMES 222 STEP 0.1 SHOTS 221:layout.bmp
                    INPUT ${CMAKE_CURRENT_LIST_DIR}/input_language.txt
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/language_expect.txt)
