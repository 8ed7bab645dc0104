# The runner's log-row-count and applog-count over rows the logs folded into a
# count of their repeats: the counts that hold, and one that must fail the run.
lumaris_runner_test(NAME log_row_counts FRAMES 3)
lumaris_runner_test(NAME log_row_counts_wrong FRAMES 3 EXPECT ${CMAKE_CURRENT_LIST_DIR}/wrong.txt EXIT_CODE 3)
