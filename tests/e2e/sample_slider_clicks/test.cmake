# The sample's sliders take a click on their track: pressed and released within
# one frame, the knob goes to the click (the scene's music slider, then the
# options screen's); a drag still ends where it is let go.
lumaris_runner_test(NAME sample_slider_clicks GAME ${CMAKE_SOURCE_DIR} ENV LUMARIS_SKIP_TITLE=1 FRAMES 80)
