# The text entity's layout table in a block font (see tools/gen/make_block_font.py).
lumaris_runner_test(NAME text_layout FRAMES 3 SHOTS 2:layout.bmp)
