# The games to copy of docs/script-api.md (the level, a composition sequence, the
# credits roll), taken from the page itself and played through: a change of the
# page that breaks one fails its test.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
foreach(game level sequence credits)
  set(work ${CMAKE_BINARY_DIR}/e2e/reference_${game})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME e2e.reference_${game}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/extract_and_run.py $<TARGET_FILE:lumaris-runner>
                   ${CMAKE_SOURCE_DIR}/docs/script-api.md ${work} ${game}
           WORKING_DIRECTORY ${work})
  set_tests_properties(e2e.reference_${game} PROPERTIES LABELS e2e TIMEOUT 120
                       ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endforeach()
