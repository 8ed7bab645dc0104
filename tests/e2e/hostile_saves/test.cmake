# The sample game on damaged or hostile save folders made at test time (see
# hostile_saves.py): each case ends with its log row, the title shown and the
# game saving again, in bounded time and memory.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  foreach(case deep_players deep_state folder_players large_players cr_name unusable plain_form unreadable
               planted_link shared_file migrated_refused empty_values)
    add_test(NAME e2e.hostile_saves_${case}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/hostile_saves.py ${case}
                     $<TARGET_FILE:lumaris-runner> ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/e2e/hostile_saves_${case})
    set_tests_properties(e2e.hostile_saves_${case} PROPERTIES LABELS e2e TIMEOUT 600 SKIP_RETURN_CODE 77)
  endforeach()
endif()
