# A script that makes the engine hold more every frame, under an address-space
# limit 512 MB above what a start takes (runs.sh): the run ends in order, with
# a row naming what ran out and the players saved. Before, the process died on
# a failed allocation in the frame (the render list growing, the graphics
# driver compiling a shader).
# A sanitizer's runtime cannot start under such a limit: the ordinary build only.
if(NOT LUMARIS_SANITIZE AND NOT LUMARIS_TSAN)
  add_test(NAME e2e.out_of_memory
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/runs.sh $<TARGET_FILE:lumaris-runner> ${CMAKE_CURRENT_LIST_DIR}
                   ${CMAKE_BINARY_DIR}/e2e/out_of_memory 512)
  set_tests_properties(e2e.out_of_memory PROPERTIES LABELS e2e TIMEOUT 300
                       ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endif()
