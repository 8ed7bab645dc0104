# The level to copy of docs/script-api.md, taken from the page itself and played
# through: a change of the page that breaks it fails this test.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(work ${CMAKE_BINARY_DIR}/e2e/reference_level)
file(MAKE_DIRECTORY ${work})
add_test(NAME e2e.reference_level
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/extract_and_run.py $<TARGET_FILE:lumaris-runner>
                 ${CMAKE_SOURCE_DIR}/docs/script-api.md ${work}
         WORKING_DIRECTORY ${work})
set_tests_properties(e2e.reference_level PROPERTIES LABELS e2e TIMEOUT 120
                     ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
