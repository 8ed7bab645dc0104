# Particle systems that a script adds to game objects (the still and the
# following kind) come out at their objects and follow them when they move; the
# particle file and the picture are those of tests/e2e/visual_entities.
set(object_particles_game ${CMAKE_BINARY_DIR}/e2e/object_particles-game)
file(REMOVE_RECURSE ${object_particles_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${object_particles_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/app.ini DESTINATION ${object_particles_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/visual_entities/data/Particles
          ${CMAKE_SOURCE_DIR}/tests/e2e/visual_entities/data/Texture DESTINATION ${object_particles_game}/data)
lumaris_runner_test(NAME object_particles GAME ${object_particles_game} FRAMES 21 STEP 0.05
                    SHOTS 10:before.bmp 20:after.bmp INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
