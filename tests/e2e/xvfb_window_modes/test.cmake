# The real game program in a real X server, switching window modes with Alt+Enter:
# desktop-scaled on a wide screen (the picture centred between black strips) and
# full screen at the game's own size, each toggled to a window and back.
if(TARGET lumaris-xclient)
  foreach(mode scaled full)
    add_test(NAME e2e.xvfb_window_modes_${mode}
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/window_modes_test.sh ${mode} $<TARGET_FILE:Lumaris>
                     $<TARGET_FILE:lumaris-xclient> ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/e2e/xvfb_window_modes_${mode})
    set_tests_properties(e2e.xvfb_window_modes_${mode} PROPERTIES LABELS "e2e;xvfb;xserver" TIMEOUT 120)
  endforeach()
endif()
