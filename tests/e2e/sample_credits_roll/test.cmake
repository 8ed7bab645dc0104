# The sample's credits roll in both editions with each item drawn as the box it
# covers (roll_boxes.py): no two items touch, and the roll has left the
# rectangle when it comes up again.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
foreach(edition standard collectors)
  set(work ${CMAKE_BINARY_DIR}/e2e/sample_credits_roll_${edition})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME e2e.sample_credits_roll_${edition}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/roll_boxes.py $<TARGET_FILE:lumaris-runner>
                   ${CMAKE_SOURCE_DIR} ${work} ${edition}
           WORKING_DIRECTORY ${work})
  set_tests_properties(e2e.sample_credits_roll_${edition} PROPERTIES LABELS e2e TIMEOUT 120
                       ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endforeach()
