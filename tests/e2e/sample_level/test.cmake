# The sample game's level, played from the title with injected clicks over two
# starts of the game on one save folder (runs.sh).
add_test(NAME e2e.sample_level
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/runs.sh $<TARGET_FILE:lumaris-runner> ${CMAKE_SOURCE_DIR}
                 ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/e2e/sample_level)
set_tests_properties(e2e.sample_level PROPERTIES LABELS e2e TIMEOUT 180
                     ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
