# The sample game's title screen, driven by injected clicks, keys and typed text:
# the options screen (slider and check box), the profile screen (a name typed
# into the text field, a player chosen in the list box), back to the title each
# time, then "Play" fades the title out over the sample's level.
lumaris_runner_test(NAME gui_screens GAME ${CMAKE_SOURCE_DIR} FRAMES 220
                    SHOTS 25:title.bmp 32:hover.bmp 78:options.bmp 145:profile.bmp 219:scene.bmp)
