# The real game on hostile files made at test time (see hostile_test.py): each
# case ends with its log rows and the game running, in bounded time and memory.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  foreach(case pack include picture texts sound movie repeats scripts)
    add_test(NAME e2e.hostile_${case}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/hostile_test.py ${case}
                     $<TARGET_FILE:lumaris-runner> ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/e2e/hostile_${case})
    set_tests_properties(e2e.hostile_${case} PROPERTIES LABELS e2e TIMEOUT 600)
  endforeach()
endif()
