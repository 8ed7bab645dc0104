# A first start with a new player: app.ini's window and volumes give way to the
# players' defaults, and the runner's screenshots show the game's cursor once a
# player is made current after the first frame.
lumaris_runner_test(NAME first_player FRAMES 10 SHOTS 5:before.bmp 9:after.bmp)
