# The sample's profile screen creates a player from the text field and deletes
# the current one with "Delete"; the first remaining player becomes current.
lumaris_runner_test(NAME sample_profile_screen GAME ${CMAKE_SOURCE_DIR} FRAMES 180 SHOTS 155:profile.bmp)
