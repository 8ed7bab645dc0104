# A delayed call that schedules itself again from its callback, at 30 frames a
# second.
lumaris_runner_test(NAME timer_rearm FRAMES 160 STEP 0.0333333333)
