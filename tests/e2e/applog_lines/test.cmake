# A line feed in a message does not start a line of its own in app.log.
lumaris_runner_test(NAME applog_lines FRAMES 2)
