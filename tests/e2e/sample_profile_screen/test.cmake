# The sample's profile screen: a player is made from the text field (its frame
# shows before anything is typed); an empty name and a name taken already are
# refused with a message under the field, which goes once the name changes; a
# "c" typed there is text, not the credits' key; "Delete" asks first: "Keep"
# keeps the player, "Delete" removes it and the first remaining player becomes
# current.
lumaris_runner_test(NAME sample_profile_screen GAME ${CMAKE_SOURCE_DIR} FRAMES 260
                    SHOTS 125:field.bmp 185:asking.bmp 246:profile.bmp)
