# "The Lighthouse Keeper": a small game written from the script reference alone,
# played from its title to the end of its level over three starts, and run once
# more with a newcomer's mistakes (runs.sh).
add_test(NAME e2e.lighthouse
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/runs.sh $<TARGET_FILE:lumaris-runner> ${CMAKE_CURRENT_LIST_DIR}
                 ${CMAKE_BINARY_DIR}/e2e/lighthouse)
set_tests_properties(e2e.lighthouse PROPERTIES LABELS e2e TIMEOUT 180
                     ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
