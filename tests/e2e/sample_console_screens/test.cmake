# The developer console stands above every screen of the sample: opened over
# the title, the options, the profile and the credits screens (and the level),
# its band darkens the top of the picture and shows its prompt; what is typed
# into it reaches none of them.
lumaris_runner_test(NAME sample_console_screens GAME ${CMAKE_SOURCE_DIR} FRAMES 200
                    SHOTS 32:title.bmp 62:options.bmp 92:profile.bmp 122:credits.bmp 172:level.bmp)
