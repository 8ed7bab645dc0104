# A shown developer console takes the whole keyboard of the frame: key presses,
# characters and text input, the key that closes it included; the game sees
# none of it (before, a text field took the text typed into the console, and
# key equivalents and scripts saw its keys).
lumaris_runner_test(NAME console_keyboard FRAMES 12)

