# The sample game's level opens in the level editor from the console's "edit".
lumaris_runner_test(NAME sample_level_editor GAME ${CMAKE_SOURCE_DIR} FRAMES 56)
