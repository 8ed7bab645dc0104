# The real game program in a real X server, shown inside another program's
# window (--parent-window): it appears there, follows the parent's size, and a
# parent that does not exist ends the start with the reason.
if(TARGET lumaris-xclient)
  add_test(NAME e2e.xvfb_parent_window
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/parent_window_test.sh $<TARGET_FILE:Lumaris> $<TARGET_FILE:lumaris-xclient>
                   ${CMAKE_CURRENT_LIST_DIR}/../xvfb_window_modes ${CMAKE_BINARY_DIR}/e2e/xvfb_parent_window)
  set_tests_properties(e2e.xvfb_parent_window PROPERTIES LABELS "e2e;xvfb;xserver" TIMEOUT 180)
endif()
