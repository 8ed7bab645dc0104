# Buttons' pictures by state (up, over, down, disabled grey) and their hit test by
# pixel or by rectangle on a turned and scaled button, probed in screenshots while
# the injected pointer moves, presses and clicks; a button, a slider and a check box
# under a half-faded parent draw every picture at half opacity.
lumaris_runner_test(NAME gui_buttons FRAMES 72
                    SHOTS 5:idle.bmp 10:over.bmp 15:clear.bmp 20:turned_clear.bmp 25:turned_over.bmp
                          30:rect_in.bmp 35:rect_out.bmp 40:pressed.bmp 45:held.bmp 49:released.bmp
                          57:disabled_over.bmp)
