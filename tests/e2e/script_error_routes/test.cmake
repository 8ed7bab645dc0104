# Every route by which the engine raises a script error (a deleted object's
# method, fast method, argument, property and operator; a number a converter, a
# fast method or a binding refuses; a bound function throwing each kind of
# exception; luabind's own errors: wrong arguments of each kind, a property
# given the wrong type or set while read only, a class's missing member or
# constructor, class(), property() and super() misused) gives the plain text
# after the script's line under pcall, xpcall, a coroutine and unprotected (the
# Error rows, also of a function the engine calls), and no C++ name. The
# particle file and its picture are those of tests/e2e/visual_entities.
set(error_routes_game ${CMAKE_BINARY_DIR}/e2e/script_error_routes-game)
file(REMOVE_RECURSE ${error_routes_game})
file(COPY ${CMAKE_SOURCE_DIR}/tests/e2e/visual_entities/data/Particles
     ${CMAKE_SOURCE_DIR}/tests/e2e/visual_entities/data/Resource ${CMAKE_SOURCE_DIR}/tests/e2e/visual_entities/data/Texture
     DESTINATION ${error_routes_game}/data)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data ${CMAKE_CURRENT_LIST_DIR}/app.ini DESTINATION ${error_routes_game})
lumaris_runner_test(NAME script_error_routes GAME ${error_routes_game} FRAMES 4
                    INPUT ${CMAKE_CURRENT_LIST_DIR}/input.txt EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
