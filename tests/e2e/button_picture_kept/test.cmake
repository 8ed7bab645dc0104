# A button keeps the texture of a picture it was given after the picture is deleted.
lumaris_runner_test(NAME button_picture_kept FRAMES 4 SHOTS 3:kept.bmp)
