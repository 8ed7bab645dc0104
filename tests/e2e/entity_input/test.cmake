lumaris_runner_test(NAME entity_input FRAMES 21 SHOTS 20:shot20.bmp)
# The X client target comes from tests/e2e/xvfb (included after this file).
find_package(X11)
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
if(X11_FOUND AND XVFB AND XDOTOOL)
  add_test(NAME e2e.entity_input_xvfb
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/xvfb_input.sh $<TARGET_FILE:Lumaris> $<TARGET_FILE:lumaris-xclient>
                   ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/e2e/entity_input_xvfb)
  set_tests_properties(e2e.entity_input_xvfb PROPERTIES LABELS "e2e;xserver" TIMEOUT 120)
endif()
