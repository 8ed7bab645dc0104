# The sample game's start: the pictures every start decodes (the built-in font,
# the Init resource group, the default font's page) are decoded on a worker
# while the window and the graphics driver start, and the loads take them all;
# a texture the scripts name without its extension is the resource script's.
lumaris_runner_test(NAME sample_startup_decodes GAME ${CMAKE_SOURCE_DIR} ENV LUMARIS_SKIP_TITLE=1 FRAMES 3)
