# The real game program in a real X server, asked to quit while another window has
# the keyboard focus and its frames have stopped: through its close box, and by
# the signal a desktop sends at logout (SIGTERM).
if(TARGET lumaris-xclient)
  find_program(XDOTOOL xdotool)
  if(XDOTOOL)
    foreach(request close sigterm)
      add_test(NAME e2e.xvfb_unfocused_quit_${request}
               COMMAND ${CMAKE_CURRENT_LIST_DIR}/unfocused_quit_test.sh ${request} $<TARGET_FILE:Lumaris>
                       $<TARGET_FILE:lumaris-xclient> ${CMAKE_CURRENT_LIST_DIR}
                       ${CMAKE_BINARY_DIR}/e2e/xvfb_unfocused_quit_${request})
      set_tests_properties(e2e.xvfb_unfocused_quit_${request} PROPERTIES LABELS "e2e;xvfb;xserver" TIMEOUT 120)
    endforeach()
  endif()
endif()
