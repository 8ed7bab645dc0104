# The sample answers every callback that the script reference says is reported
# (or raised) when a game lacks it; Alt+Enter, which calls "FullScreenChange",
# writes no Error row; "DisplayMessage" shows its message until "OK".
lumaris_runner_test(NAME sample_callbacks GAME ${CMAKE_SOURCE_DIR} FRAMES 82
                    ENV LUMARIS_SCRIPT_REFERENCE=${CMAKE_SOURCE_DIR}/docs/script-api.md
                        LUMARIS_CALLBACK_CHECK=${CMAKE_CURRENT_LIST_DIR}/check.lua)
