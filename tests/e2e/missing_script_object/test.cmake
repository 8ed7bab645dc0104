# A level, a scripted screen and a level's panel whose class functions give
# no object: one Error row each says why (the class function's error with its
# file and line, or what it returned); the level's callbacks, the screen's, the
# panel's "OnSceneStart" and the script that loaded the level then go on without
# a row each.
lumaris_runner_test(NAME missing_script_object FRAMES 12)
