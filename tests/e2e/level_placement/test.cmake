# What the script reference says of placement and presses in a level, run: a
# video centred on its position, a still particle system at its object's hot
# spot, a text field's text and caret centred, at equal depth the later object
# over the earlier (the panel's board over the inventory's shell made before it,
# a pearl the inventory makes during play over the board) and the panel's
# screen raised over both, OnDefaultToolApply("") for presses on no object of
# the play field and nothing for a right press on an object with a tool held,
# the level editor's handles centred on the object's position. Pictures,
# particles, video and fonts come from other tests (gui_buttons,
# visual_entities, video, text_layout) and the repository (the editor's); the
# caret's font is the block font with a bar for "|".
set(level_placement_game ${CMAKE_BINARY_DIR}/e2e/level_placement-game)
file(REMOVE_RECURSE ${level_placement_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data ${CMAKE_CURRENT_LIST_DIR}/app.ini DESTINATION ${level_placement_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/gui_buttons/data/Texture ${CMAKE_SOURCE_DIR}/tests/e2e/visual_entities/data/Texture
          ${CMAKE_SOURCE_DIR}/tests/e2e/visual_entities/data/Particles ${CMAKE_SOURCE_DIR}/tests/e2e/video/data/Video
          ${CMAKE_SOURCE_DIR}/tests/e2e/text_layout/data/Font ${CMAKE_SOURCE_DIR}/data/Font
     DESTINATION ${level_placement_game}/data)
file(COPY ${CMAKE_SOURCE_DIR}/data/Texture/Editor ${CMAKE_SOURCE_DIR}/data/Texture/Common
     DESTINATION ${level_placement_game}/data/Texture)
file(READ ${CMAKE_SOURCE_DIR}/tests/e2e/text_layout/data/Font/blocks.fnt level_placement_font)
string(REPLACE "chars count=70" "chars count=71" level_placement_font "${level_placement_font}")
string(APPEND level_placement_font "char id=124 x=0 y=0 width=2 height=20 xoffset=0 yoffset=0 xadvance=4 page=0 chnl=15\n")
file(WRITE ${level_placement_game}/data/Font/caret.fnt "${level_placement_font}")
lumaris_runner_test(NAME level_placement GAME ${level_placement_game} FRAMES 58 SHOTS 4:placed.bmp 52:later.bmp 56:raised.bmp
                    INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
