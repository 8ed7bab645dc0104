# The credits roll with the repository's fonts, logos and texts: nothing drawn
# before its rectangle is set, then the roll drawn only inside it.
set(credits_game ${CMAKE_BINARY_DIR}/e2e/credits-game)
file(REMOVE_RECURSE ${credits_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${credits_game})
file(COPY ${CMAKE_SOURCE_DIR}/data/Font ${CMAKE_SOURCE_DIR}/data/Texts DESTINATION ${credits_game}/data)
file(COPY ${CMAKE_SOURCE_DIR}/data/Texture/Logo DESTINATION ${credits_game}/data/Texture)
lumaris_runner_test(NAME credits GAME ${credits_game} FRAMES 121 STEP 0.05 SHOTS 3:before.bmp 120:rolling.bmp)
