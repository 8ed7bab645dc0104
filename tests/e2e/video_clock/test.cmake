# A video's clock under every kind of number from a script, running in the game
# (the script form of VideoKit.TheClockStaysWithinTheClipWhateverTheNumbers),
# and the last frame of a video shown by "SetOnLastFrame". The movie is that of
# tests/e2e/video.
set(video_clock_game ${CMAKE_BINARY_DIR}/e2e/video_clock-game)
file(REMOVE_RECURSE ${video_clock_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${video_clock_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/video/data/Video/frames.ogv DESTINATION ${video_clock_game}/data/Video)
lumaris_runner_test(NAME video_clock GAME ${video_clock_game} FRAMES 22 STEP 0.04 SHOTS 2:shot02.bmp
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt)
