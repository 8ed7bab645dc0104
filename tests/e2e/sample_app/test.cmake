# The sample game ends when the player presses Escape.
lumaris_runner_test(NAME sample_app GAME ${CMAKE_SOURCE_DIR} ENV LUMARIS_SKIP_TITLE=1 FRAMES 40)
