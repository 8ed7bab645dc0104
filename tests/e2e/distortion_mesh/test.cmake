# A distortion mesh made by a script, beside a resource script's Distortion
# declaration that loads and is taken by nothing; the picture is
# visual_entities' white square.
set(distortion_mesh_game ${CMAKE_BINARY_DIR}/e2e/distortion_mesh-game)
file(REMOVE_RECURSE ${distortion_mesh_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${distortion_mesh_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/visual_entities/data/Texture/white.png
     DESTINATION ${distortion_mesh_game}/data/Texture)
lumaris_runner_test(NAME distortion_mesh GAME ${distortion_mesh_game} FRAMES 4 SHOTS 3:bent.bmp)
