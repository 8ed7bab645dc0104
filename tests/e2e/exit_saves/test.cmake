# The game ended at each place after the players were read saves them as the
# close box does (APP:Exit() at the same place, the reference): three starts
# on one save folder (runs.sh), the second changing Ann's "v1" to "v2" and
# ending there, the third reading "v2" back. Before the players are read
# (Constants.lua, GameInit.lua) nothing is saved, and the players' file stays.
# Before, an os.exit from the start's scripts (RegisterConsoleCommands,
# InitResources, StartApplication, a screen's file run then, a coroutine or a
# hook at that time, right after a save: the new player Bob got no file),
# from a last callback or from a finalizer as the game ended saved nothing,
# nor one after a close in the same frame had saved: the third start read "v1". A SIGTERM during the start (answered by the
# first frame, as the close box) and an os.exit a frame later saved before too.
#   place                  exit code  players  value
set(exit_saves_cases
    "constants             12  Ann      v1"
    "gameinit              11  Ann      v1"
    "console_commands      3   Ann      v2"
    "init_resources        3   Ann      v2"
    "start_application     3   Ann      v2"
    "app_exit              0   Ann      v2"
    "screen_file           3   Ann      v2"
    "coroutine             3   Ann      v2"
    "hook_after_save       3   Ann,Bob  v2"
    "coroutine_after_save  3   Ann,Bob  v2"
    "sigterm               0   Ann      v2"
    "frame                 3   Ann      v2"
    "close_then_exit       3   Ann      v2"
    "last_callback         3   Ann      v2"
    "end_finalizer         3   Ann      v2")
foreach(row ${exit_saves_cases})
  string(REGEX MATCHALL "[^ ]+" fields "${row}")
  list(GET fields 0 place)
  add_test(NAME e2e.exit_saves_${place}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/runs.sh $<TARGET_FILE:lumaris-runner> ${CMAKE_CURRENT_LIST_DIR}
                   ${CMAKE_BINARY_DIR}/e2e/exit_saves_${place} ${fields})
  set_tests_properties(e2e.exit_saves_${place} PROPERTIES LABELS e2e TIMEOUT 120
                       ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endforeach()
