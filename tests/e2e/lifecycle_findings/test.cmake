# Minimal programs that the generated lifecycle programs with callbacks found
# (tools/lifecycle/lifecycle.py --callbacks, docs/testing.md): each file is the
# runner's input for the game of tools/lifecycle/game, replayed by
# `lifecycle.py --replay`, which fails on a sanitizer report, a signal or a
# hang. Meaningful in the sanitizer build (-DLUMARIS_SANITIZE=ON), where CI
# runs them after the generated programs (.ci/run); elsewhere a use of freed
# memory may pass unseen.
#
# A finding whose fix has not landed yet is listed with DISABLED: ctest shows
# it as not run. The fix removes the word.
set(lifecycle_findings
    # Callbacks while a screen is deleted made it current again, or gave the focus twice.
    dying_level_made_current_on_gaining_focus
    dying_screen_made_current_at_scene_start
    destroyed_level_made_current_on_gaining_focus
    focus_pushed_twice_from_lost_focus
    # Finalizers still due when the state closes ran after the engine was gone.
    finalizer_at_close_plays_music
    finalizer_at_close_finishes_the_screen
    # A value a finalizer made while the state closed was never finalized.
    finalizer_at_close_makes_a_value
    # A level a finalizer made while the state closed read it after the close.
    finalizer_at_close_loads_a_level
    # Found by the kinds of script misuse (seq-clock, os-exit, extreme,
    # debug-options, replace-global, lua-class).
    # A sequence's clock run from a script runs an end action that deletes the
    # sequence, its walker or its owner.
    sequence_rewound_ends_and_removes_itself
    sequence_rewound_walker_removed_by_end_action
    sequence_played_from_walker_removed_by_end_action
    sequence_rewound_owner_collected
    # os.exit from a script ends the process past the engine's end.
    exit_from_delayed_chunk_with_a_finalizer
    # Numbers past the int range reach integer arithmetic.
    clipping_rects_past_int_range
    soft_edges_past_int_range
    # debug.getinfo trusts an option string starting with '>'.
    getinfo_options_starting_with_greater
    # A replaced debug.traceback runs outside the scripts' memory bound.
    traceback_replaced_outside_memory_bound
    # A script class's finalizer at the close makes a value nobody frees; one
    # that raises ends the process when the collector runs it outside a
    # protected call.
    class_finalizer_at_close_makes_a_value
    class_finalizer_raises_outside_a_protected_call
    # Found by the kind gc-alloc: a bound function whose own Lua allocation
    # failed at the scripts' memory bound longjmped through the binding's C++
    # frames (in about half the runs).
    bound_function_allocation_fails_in_a_finalizer_at_the_memory_bound
    # Found by the kind gc-alloc too: with the scripts' memory at its bound,
    # the Vectors the play field hands its mouse callback leaked (Lua's call
    # of their __gc failed at the bound, and Lua never calls it again).
    vectors_of_the_mouse_callback_leak_with_memory_at_the_bound
    # Found by CI's stage with callbacks once gc-alloc ran in it, not yet
    # looked into: the program runs past any time limit.
    callbacks_program_seed_392_never_ends DISABLED)
set(name "")
foreach(word ${lifecycle_findings})
  if(word STREQUAL "DISABLED")
    set_tests_properties(e2e.lifecycle_finding_${name} PROPERTIES DISABLED TRUE)
    continue()
  endif()
  set(name ${word})
  add_test(NAME e2e.lifecycle_finding_${name}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/lifecycle/lifecycle.py
                   --build ${CMAKE_BINARY_DIR} --replay ${CMAKE_CURRENT_LIST_DIR}/${name}.txt
                   --out ${CMAKE_BINARY_DIR}/e2e/lifecycle_finding_${name})
  set_tests_properties(e2e.lifecycle_finding_${name} PROPERTIES LABELS "e2e;lifecycle_findings" TIMEOUT 300)
endforeach()
