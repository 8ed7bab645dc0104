add_test(NAME e2e.sample_profiles
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/runs.sh $<TARGET_FILE:lumaris-runner> ${CMAKE_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR}/e2e/sample_profiles)
set_tests_properties(e2e.sample_profiles PROPERTIES LABELS e2e TIMEOUT 120
                     ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
