# The sample game itself: its texts are drawn with its own font.
lumaris_runner_test(NAME sample_texts GAME ${CMAKE_SOURCE_DIR} ENV LUMARIS_SKIP_TITLE=1 FRAMES 3 SHOTS 2:sample.png)
