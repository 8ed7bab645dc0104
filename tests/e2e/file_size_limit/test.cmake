# The game under a file-size limit, which refuses writes as a full disk does:
# it ignores SIGXFSZ, so a write past the limit fails (EFBIG) and the logs and
# saves go on as on a full disk. Before, the first write past the limit ended
# the game by SIGXFSZ (run.sh).
add_test(NAME e2e.file_size_limit
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/run.sh $<TARGET_FILE:lumaris-runner> ${CMAKE_CURRENT_LIST_DIR}
                 ${CMAKE_BINARY_DIR}/e2e/file_size_limit 1048576)
set_tests_properties(e2e.file_size_limit PROPERTIES LABELS e2e TIMEOUT 120
                     ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
