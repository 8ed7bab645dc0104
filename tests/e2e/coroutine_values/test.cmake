# Script values made inside the game's coroutines (a class declared, a button's
# action and enter and leave handlers, a composition's and two musics' end
# objects, a level made and its play field's loop begun) outlive their
# coroutines, which end and are collected, their memory taken over by other
# values: then the click, the musics' ends, the composition's end, the class's
# instances, the loop's next steps and the state's close at the game's end all
# work (GameInit.lua). The button's pictures come from tests/e2e/gui_buttons,
# the level from tests/e2e/held_objects, the music from the sample game.
set(coroutine_values_game ${CMAKE_BINARY_DIR}/e2e/coroutine_values-game)
file(REMOVE_RECURSE ${coroutine_values_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${coroutine_values_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/gui_buttons/data/Texture ${CMAKE_SOURCE_DIR}/tests/e2e/gui_buttons/data/Resource
     DESTINATION ${coroutine_values_game}/data)
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/held_objects/data/Scripts/Lost.lua
          ${CMAKE_SOURCE_DIR}/tests/e2e/held_objects/data/Scripts/Screens
     DESTINATION ${coroutine_values_game}/data/Scripts)
file(COPY ${CMAKE_SOURCE_DIR}/data/Sounds/click.wav DESTINATION ${coroutine_values_game}/data/Sounds)
# The game ends itself once both musics have ended (they end in the audio
# device's time, not the runner's): the frames are a bound.
lumaris_runner_test(NAME coroutine_values GAME ${coroutine_values_game} FRAMES 20000
                    INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
