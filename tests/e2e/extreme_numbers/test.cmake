# The setters whose numbers reach the platform's integer arithmetic (clipping
# rectangles of every clipper, a text's clipping, the credits' rectangle, the
# soft sizes of a movie and a video, a list box's and a slider's sizes) and the
# clocks of a movie and a video (a seek, a playback speed, a step given to
# Update, the frames decoded ahead), called from a script with the extreme
# numbers in a running game that draws them and runs the clocks on: each call
# works or is the script's error, and the game goes on to its end (on the
# sanitizer build, with no report). The movie, the picture and the fonts are
# those of tests/e2e/video and the repository's data.
set(extreme_numbers_game ${CMAKE_BINARY_DIR}/e2e/extreme_numbers-game)
file(REMOVE_RECURSE ${extreme_numbers_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${extreme_numbers_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/video/data/Video/frames.ogv DESTINATION ${extreme_numbers_game}/data/Video)
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/video/data/Texture/small.png DESTINATION ${extreme_numbers_game}/data/Texture)
file(COPY ${CMAKE_SOURCE_DIR}/data/Font ${CMAKE_SOURCE_DIR}/data/Texts DESTINATION ${extreme_numbers_game}/data)
file(COPY ${CMAKE_SOURCE_DIR}/data/Texture/Logo DESTINATION ${extreme_numbers_game}/data/Texture)
lumaris_runner_test(NAME extreme_numbers GAME ${extreme_numbers_game} FRAMES 12 STEP 0.04
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
