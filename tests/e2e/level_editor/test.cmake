# The level editor on a tiny level, opened with the console's "edit", driven with
# injected mouse and keys. The game folder gets the repository's editor
# pictures, fonts and the sample's console commands.
set(level_editor_game ${CMAKE_BINARY_DIR}/e2e/level-editor-game)
file(REMOVE_RECURSE ${level_editor_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data ${CMAKE_CURRENT_LIST_DIR}/app.ini DESTINATION ${level_editor_game})
file(COPY ${CMAKE_SOURCE_DIR}/data/Font DESTINATION ${level_editor_game}/data)
file(COPY ${CMAKE_SOURCE_DIR}/data/Texture/Editor ${CMAKE_SOURCE_DIR}/data/Texture/Common
     DESTINATION ${level_editor_game}/data/Texture)
file(COPY ${CMAKE_SOURCE_DIR}/data/Scripts/Sample/Console.lua DESTINATION ${level_editor_game}/data/Scripts/Sample)
lumaris_runner_test(NAME level_editor GAME ${level_editor_game} FRAMES 95 SHOTS 30:editing.bmp)
