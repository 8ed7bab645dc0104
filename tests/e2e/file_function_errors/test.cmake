# The script file functions on paths the file system refuses (a file where a
# folder is asked for, a name too long, a missing folder where one is
# required): each error names the function, the path (cut when long) and the
# reason, caught by the script (pcall) and raised as a script error row, and
# the game goes on. Names that are simply not there are false or empty.
lumaris_runner_test(NAME file_function_errors FRAMES 4)
