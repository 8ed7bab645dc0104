# Finalizers at the end of the game make scripted screens and levels and give
# the engine script values to keep (data/Scripts/GameInit.lua): all deleted after
# the script state closed, without reading it. A use of freed memory here is
# seen by the sanitizer build alone, whose Lua is instrumented (CI runs these
# scenes there: the label sanitizer_scenes).
foreach(form screen_current screen level class round values)
  lumaris_runner_test(NAME close_finalizer_screens_${form} FRAMES 3 INPUT ${CMAKE_CURRENT_LIST_DIR}/${form}.txt
                      EXPECT ${CMAKE_CURRENT_LIST_DIR}/${form}-expect.txt)
  set_property(TEST e2e.close_finalizer_screens_${form} APPEND PROPERTY LABELS sanitizer_scenes)
endforeach()
