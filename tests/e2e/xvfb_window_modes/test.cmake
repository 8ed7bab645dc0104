# The real game program in a real X server, switching window modes with Alt+Enter:
# desktop-scaled on a wide screen (the picture centred between black strips),
# full screen at the game's own size, and from a window on screens whose only
# display mode is not the game's size (the desktop-scaled mode is taken, by
# Alt+Enter and by a first start, which is full screen).
if(TARGET lumaris-xclient)
  foreach(mode full_1920x1080_1 full_1024x768_0 window_1280x1024_0 window_1920x1080_0 first_1280x1024_0)
    add_test(NAME e2e.xvfb_window_modes_${mode}
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/window_modes_test.sh ${mode} $<TARGET_FILE:Lumaris>
                     $<TARGET_FILE:lumaris-xclient> ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/e2e/xvfb_window_modes_${mode})
    set_tests_properties(e2e.xvfb_window_modes_${mode} PROPERTIES LABELS "e2e;xvfb;xserver" TIMEOUT 180)
  endforeach()
endif()
