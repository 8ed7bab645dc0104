# Script code run from inside the engine's walks and teardown (GameInit.lua).
lumaris_runner_test(NAME engine_callbacks_focus FRAMES 26 INPUT ${CMAKE_CURRENT_LIST_DIR}/focus.txt
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/focus-expect.txt)
lumaris_runner_test(NAME engine_callbacks_walks FRAMES 7 INPUT ${CMAKE_CURRENT_LIST_DIR}/walks.txt
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/walks-expect.txt)
lumaris_runner_test(NAME engine_callbacks_end FRAMES 3 INPUT ${CMAKE_CURRENT_LIST_DIR}/end.txt
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/end-expect.txt)
