# The sample game ends when the player presses Escape.
lumaris_runner_test(NAME sample_app GAME ${CMAKE_SOURCE_DIR} FRAMES 40)
