# Finalizers that fail at the scripts' memory bound (app.ini: 24 MB), frame
# after frame: objects of a Lua class whose __finalize keeps 64 KB each,
# 20,000 made a frame ("class"); objects that hold 64 KB each and whose
# __finalize needs 64 KB for a moment, 2,000 made a frame ("holding"); and
# proxies whose __gc makes two more each ("doubling"). The first finalizer
# that runs out of memory is left out (one Warning row); until one runs again
# one is tried at each frame's start: the frames go on (30 of them at the
# bound), and the game ends at the frame after its close box, an os.exit or a
# SIGTERM; at the end the finalizers still due are tried once and left out
# with one Warning row (those of "holding" may all run then). "free" lets go
# of what the finalizers kept and collects; "stop" only stops making objects:
# the memory comes free and the finalizers run again (an Info row). In "stop" the memory at the bound is
# held by the objects whose finalizers are due: before, after the first
# failure every finalizer due waited until the memory fell below the bound,
# which it never did (no finalizer ran again, no object was freed). Before
# that, each due finalizer was tried at every drain point (each constructor,
# newproxy, collectgarbage, the frame's start), each failure a collection of
# the whole heap: "Last 2 rows repeated 2,454 more times" in a frame at this
# bound, and at 512 MB no frame ended.
#   mode      request  at   frames  exit code
set(finalizers_at_bound_cases
    "class     close    31   32      0"
    "class     exit     30   31      5"
    "class     sigterm  30   32      0"
    "class     free     20   60      0"
    "holding   close    31   32      0"
    "holding   stop     10   90      0"
    "doubling  close    31   32      0"
    "doubling  exit     30   31      5"
    "doubling  sigterm  30   32      0")
set(dir ${CMAKE_BINARY_DIR}/e2e/finalizers_at_bound-cases)
foreach(row ${finalizers_at_bound_cases})
  string(REGEX MATCHALL "[^ ]+" fields "${row}")
  list(GET fields 0 mode)
  list(GET fields 1 request)
  list(GET fields 2 at)
  list(GET fields 3 frames)
  list(GET fields 4 code)
  set(name finalizers_at_bound_${mode}_${request})
  if(request STREQUAL "close")
    set(input "1 lua Start(\"${mode}\")\n${at} close\n")
  else()
    set(input "1 lua Start(\"${mode}\", \"${request}\", ${at})\n")
  endif()
  set(expect "log-row Info Lua: the scripts' memory reached its bound\n")
  string(APPEND expect "applog-count 1 A finalizer (__gc, __finalize) ran out of memory\n")
  string(APPEND expect "no-log-contains more times\n")
  string(APPEND expect "no-log-contains outside a protected call\n")
  string(APPEND expect "frames ${frames}\nexit-code ${code}\n")
  set(run_frames 60)
  if(request STREQUAL "free" OR request STREQUAL "stop")
    set(run_frames ${frames})
    string(APPEND expect "log-contains finalizers due run again\n")
    string(APPEND expect "log-row Info Lua: the memory came free: true\n")
    string(APPEND expect "log-row Info Lua: finalizers ran again: true\n")
    string(APPEND expect "no-log-contains were not run\n")
  elseif(NOT mode STREQUAL "holding")  # (those hold what their finalizers need: they may all run at the end)
    string(APPEND expect "log-contains finalizers (__gc, __finalize) were not run\n")
  endif()
  file(WRITE ${dir}/${name}-input.txt "${input}")
  file(WRITE ${dir}/${name}-expect.txt "${expect}")
  lumaris_runner_test(NAME ${name} FRAMES ${run_frames} INPUT ${dir}/${name}-input.txt EXPECT ${dir}/${name}-expect.txt)
endforeach()
