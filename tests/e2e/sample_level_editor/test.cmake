# The sample game's level opens in the level editor from the console's "edit":
# the panel's buttons lie apart, off its value labels and off the level's "Menu"
# button, which makes room for the panel while the editor is open; the name of
# the selected object is not cut at the top of the screen.
lumaris_runner_test(NAME sample_level_editor GAME ${CMAKE_SOURCE_DIR} FRAMES 58 SHOTS 51:editor.bmp
                    ENV LUMARIS_EDITOR_LAYOUT_CHECK=${CMAKE_CURRENT_LIST_DIR}/layout.lua)
