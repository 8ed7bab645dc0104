# The sample's screens take the mouse from the screens below them: clicks on the
# options and profile screens where the title's buttons lie beneath reach none
# of them, and each screen's "Back" returns to the title.
lumaris_runner_test(NAME sample_screen_clicks GAME ${CMAKE_SOURCE_DIR} FRAMES 200)
