# A script's own state files: a refused CGameState:Save is a Warning row, and a
# save or load removes the temporary files killed saves of its file left. The
# game runs from a copy of its folder under the build folder, where its saves go.
set(game_state_saves_game ${CMAKE_BINARY_DIR}/e2e/game_state_saves-game)
file(REMOVE_RECURSE ${game_state_saves_game})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/data DESTINATION ${game_state_saves_game})
lumaris_runner_test(NAME game_state_saves GAME ${game_state_saves_game} FRAMES 3
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect.txt)
