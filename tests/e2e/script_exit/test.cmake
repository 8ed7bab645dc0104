# A script's os.exit (GameInit.lua): every form, with a value whose finalizer
# runs as the game ends (it writes a row, fails, or makes the current screen).
# Before, Lua's own os.exit ended the process from inside the script: the
# script state closed at the process's exit, after the log and the game were
# gone, and the finalizer used freed memory (a use after free under the
# sanitizers, stray bytes at the end of Log.html); the runner ended with the
# script's code and checked nothing (now that is its status 4).
# The probe screen is that of tests/e2e/engine_callbacks.
set(script_exit_game ${CMAKE_BINARY_DIR}/e2e/script_exit-game)
file(REMOVE_RECURSE ${script_exit_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/app.ini ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${script_exit_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/engine_callbacks/data/Scripts/Probe.lua
     DESTINATION ${script_exit_game}/data/Scripts)
foreach(case chunk_log chunk_raise chunk_screen callback coroutine finalizer end saved arguments console
             screen_file hook_pcall hook_screen_file handler_loop)
  lumaris_runner_test(NAME script_exit_${case} GAME ${script_exit_game} FRAMES 20
                      INPUT ${CMAKE_CURRENT_LIST_DIR}/${case}.txt
                      EXPECT ${CMAKE_CURRENT_LIST_DIR}/${case}-expect.txt)
endforeach()
# os.exit from the start-up scripts: the start goes no further, no frame runs.
foreach(at constants gameinit)
  lumaris_runner_test(NAME script_exit_start_${at} GAME ${script_exit_game} FRAMES 5
                      EXPECT ${CMAKE_CURRENT_LIST_DIR}/start_${at}-expect.txt
                      ENV SCRIPT_EXIT_AT=${at})
endforeach()
# The game program itself ends with the code.
add_test(NAME e2e.script_exit_program
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/program_exit_test.sh $<TARGET_FILE:Lumaris> ${script_exit_game}
                 ${CMAKE_BINARY_DIR}/e2e/script_exit_program)
set_tests_properties(e2e.script_exit_program PROPERTIES LABELS e2e TIMEOUT 120)
