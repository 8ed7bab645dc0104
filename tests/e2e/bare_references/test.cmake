# What bindings hand a script of an engine object's parts (a game state's
# record, a particle system's settings, the play field's object loop, the
# players and their records) is checked: kept after its owner is gone, it gives
# the deleted-object error. The level's scripts are those of
# tests/e2e/held_objects, the particle file that of tests/e2e/visual_entities.
set(bare_references_game ${CMAKE_BINARY_DIR}/e2e/bare_references-game)
file(REMOVE_RECURSE ${bare_references_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${bare_references_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/held_objects/data/Scripts/Lost.lua
          ${CMAKE_SOURCE_DIR}/tests/e2e/held_objects/data/Scripts/Stage.lua
          ${CMAKE_SOURCE_DIR}/tests/e2e/held_objects/data/Scripts/Screens
     DESTINATION ${bare_references_game}/data/Scripts)
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/visual_entities/data/Particles DESTINATION ${bare_references_game}/data)
lumaris_runner_test(NAME bare_references GAME ${bare_references_game} FRAMES 8
                    INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
