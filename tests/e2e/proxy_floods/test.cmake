# Proxies with finalizers (__gc) by the million: 200,000 made in each of 40
# frames, 3,000,000 made in one call, and finalizers that make two proxies
# each. Their finalizers run at each frame's start, a bounded number, and
# inside newproxy and collectgarbage when many are due: the scripts' memory
# stays flat, no "not enough memory", every frame comes and the game ends by
# itself. Before, every proxy with its stand-ins waited for the next frame's
# start: frames of seconds and "not enough memory", and the doubling
# finalizers held the frame's start for good. About 30 s each on an idle machine,
# four times that and more under a full load: hence the longer limit.
set(dir ${CMAKE_CURRENT_LIST_DIR})
lumaris_runner_test(NAME proxy_floods_frames FRAMES 45 INPUT ${dir}/frames-input.txt
                    EXPECT ${dir}/frames-expect.txt TIMEOUT 600)
lumaris_runner_test(NAME proxy_floods_one_call FRAMES 5 INPUT ${dir}/one-call-input.txt
                    EXPECT ${dir}/one-call-expect.txt TIMEOUT 600)
lumaris_runner_test(NAME proxy_floods_doubling FRAMES 40 INPUT ${dir}/doubling-input.txt
                    EXPECT ${dir}/doubling-expect.txt TIMEOUT 600)
