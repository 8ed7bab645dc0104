# The game program's --help, and its answer to arguments it does not take.
add_test(NAME e2e.program_options
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/options_test.sh $<TARGET_FILE:Lumaris> ${CMAKE_BINARY_DIR}/e2e/program_options)
set_tests_properties(e2e.program_options PROPERTIES LABELS e2e TIMEOUT 60)
