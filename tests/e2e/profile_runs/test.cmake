add_test(NAME e2e.profile_runs
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/runs.sh $<TARGET_FILE:lumaris-runner> ${CMAKE_CURRENT_LIST_DIR}
                 ${CMAKE_BINARY_DIR}/e2e/profile_runs)
set_tests_properties(e2e.profile_runs PROPERTIES LABELS e2e TIMEOUT 120
                     ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
