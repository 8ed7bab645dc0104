# The real game program in a real X server (Xvfb), closed through its window.
find_package(X11)
find_program(XVFB Xvfb)
if(X11_FOUND AND XVFB)
  add_executable(lumaris-xclient ${CMAKE_CURRENT_LIST_DIR}/xclient.cpp)
  target_link_libraries(lumaris-xclient PRIVATE X11::X11)
  set_target_properties(lumaris-xclient PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_test(NAME e2e.xvfb_sample_game
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/xvfb_test.sh $<TARGET_FILE:Lumaris> $<TARGET_FILE:lumaris-xclient>
                   ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/e2e/xvfb)
  set_tests_properties(e2e.xvfb_sample_game PROPERTIES LABELS "e2e;xserver" TIMEOUT 120)
  # The sample on a wide screen: its side strips, and Alt+Enter answered.
  add_test(NAME e2e.xvfb_sample_wide
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/sample_wide_test.sh $<TARGET_FILE:Lumaris> $<TARGET_FILE:lumaris-xclient>
                   ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/e2e/xvfb_sample_wide)
  set_tests_properties(e2e.xvfb_sample_wide PROPERTIES LABELS "e2e;xserver" TIMEOUT 180)
else()
  message(WARNING "Xvfb or the X11 headers are missing: the Xvfb test is not built (run tools/setup.sh)")
endif()
