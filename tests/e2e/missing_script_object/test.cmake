# A level and a scripted screen whose class functions give no object: one Error
# row each says why (the class function's error with its file and line, or
# what it returned); the level's callbacks, the screen's and the script that
# loaded the level then go on without a row each.
lumaris_runner_test(NAME missing_script_object FRAMES 10)
