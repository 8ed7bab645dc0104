# Resource names as the script calls take them, and the rows of names of the
# wrong kind, of missing pictures and of declarations whose files are
# missing; a button with a missing picture is still drawn and pressed. The
# game folder is assembled in the build tree from this test's scripts and the
# pictures, font and particle file other tests and the sample already have.
set(names_game ${CMAKE_BINARY_DIR}/e2e/resource_names-game)
file(REMOVE_RECURSE ${names_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${names_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/app.ini DESTINATION ${names_game})
file(COPY ${CMAKE_SOURCE_DIR}/data/Font DESTINATION ${names_game}/data)
file(COPY ${LUMARIS_E2E_DIR}/gui_buttons/data/Texture DESTINATION ${names_game}/data)
file(COPY ${LUMARIS_E2E_DIR}/visual_entities/data/Texture/white.png DESTINATION ${names_game}/data/Texture)
file(COPY ${LUMARIS_E2E_DIR}/visual_entities/data/Particles DESTINATION ${names_game}/data)
lumaris_runner_test(NAME resource_names GAME ${names_game} FRAMES 8 SHOTS 4:hover.bmp
                    INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
