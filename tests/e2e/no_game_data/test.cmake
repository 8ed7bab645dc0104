# Started in a folder without the game's data (this folder has no "data"): the
# start fails before any window opens, saying what is missing (the message box
# is logged on the headless driver; tests/e2e/xvfb_no_game_data shows it).
lumaris_runner_test(NAME no_game_data FRAMES 3 EXIT_CODE 2)
