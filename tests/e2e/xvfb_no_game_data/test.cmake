# The real game program started in an X server in a folder without the game's
# data: it says what is missing in a message box and on standard error, opens no
# window and ends with a non-zero status.
if(TARGET lumaris-xclient)
  add_test(NAME e2e.xvfb_no_game_data
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/no_game_data_test.sh $<TARGET_FILE:Lumaris> $<TARGET_FILE:lumaris-xclient>
                   ${CMAKE_BINARY_DIR}/e2e/xvfb_no_game_data)
  set_tests_properties(e2e.xvfb_no_game_data PROPERTIES LABELS "e2e;xvfb;xserver" TIMEOUT 300)
  # SIGTERM while the box waits ends the program and takes the box away.
  add_test(NAME e2e.xvfb_no_game_data_term
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/no_game_data_test.sh $<TARGET_FILE:Lumaris> $<TARGET_FILE:lumaris-xclient>
                   ${CMAKE_BINARY_DIR}/e2e/xvfb_no_game_data_term term)
  set_tests_properties(e2e.xvfb_no_game_data_term PROPERTIES LABELS "e2e;xvfb;xserver" TIMEOUT 300)
endif()
