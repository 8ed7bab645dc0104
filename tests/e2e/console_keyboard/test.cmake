# A shown developer console takes the whole keyboard of the frame: key presses,
# characters and text input, the key that closes it included; the game sees
# none of it (before, a text field took the text typed into the console, and
# key equivalents and scripts saw its keys).
lumaris_runner_test(NAME console_keyboard FRAMES 12)
# The runner's text line with the console's key: what follows the key goes
# where a keyboard would send it, to the game after the key closed the
# console, to the console after it opened it (before, the whole line went to
# whoever had the frame: "ab`cd" gave the console the line "abcd").
lumaris_runner_test(NAME console_keyboard_text_grave FRAMES 15 INPUT ${CMAKE_CURRENT_LIST_DIR}/input_grave.txt
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect_grave.txt)
# Keys held across frames: what Input_GetKeyState reports while the console
# is shown and after it closed (before, every key held, those typed into the
# console included, was reported to the game).
lumaris_runner_test(NAME console_keyboard_held FRAMES 12 INPUT ${CMAKE_CURRENT_LIST_DIR}/input_held.txt
                    EXPECT ${CMAKE_CURRENT_LIST_DIR}/expect_held.txt)
