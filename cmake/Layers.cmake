# The engine's layers, lowest first.
#
# lumaris_layer(name DIRS dir... DEPS target...)
# Builds one static library from every .cpp under the given folders, except
# folders that an earlier layer claims (so platform/ does not swallow platform/os).
# A layer's sources may include the headers of its own folders and of the layers
# it names in DEPS (and theirs, and so on), never those of any other layer: the
# test labelled "layers" (tools/check_layers.py, which reads this file) checks
# every include. The linker does not: the programs link every layer, so a call
# in the wrong direction would link and run.
set_property(GLOBAL PROPERTY LUMARIS_CLAIMED_DIRS "")
set_property(GLOBAL PROPERTY LUMARIS_LAYERS "")
function(lumaris_layer name)
  cmake_parse_arguments(L "" "" "DIRS;DEPS" ${ARGN})
  get_property(claimed GLOBAL PROPERTY LUMARIS_CLAIMED_DIRS)
  set(sources "")
  foreach(dir ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
    foreach(f ${found})
      set(keep TRUE)
      foreach(c ${claimed})
        string(FIND "${f}" "${CMAKE_SOURCE_DIR}/${c}/" pos)
        if(pos EQUAL 0)
          set(keep FALSE)
        endif()
      endforeach()
      if(keep)
        list(APPEND sources ${f})
      endif()
    endforeach()
    list(APPEND claimed ${dir})
  endforeach()
  set_property(GLOBAL PROPERTY LUMARIS_CLAIMED_DIRS "${claimed}")
  set_property(GLOBAL APPEND PROPERTY LUMARIS_LAYERS ${name})
  if(NOT sources)
    # A layer with no code yet still exists so that its users link.
    set(sources "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  # The script binding files instantiate luabind's templates by the thousand.
  # Their debug information is kept to line tables (-g1): they compile about a
  # fifth faster and their objects are less than half as large, so every
  # program links faster; a debugger and a sanitizer's report still show file
  # and line in them.
  foreach(f ${sources})
    if(f MATCHES "/bindings/[^/]*\\.cpp$" OR f MATCHES "Bindings\\.cpp$")
      set_property(SOURCE ${f} APPEND PROPERTY COMPILE_OPTIONS
                   $<$<OR:$<CONFIG:RelWithDebInfo>,$<CONFIG:Debug>>:-g1>)
    endif()
  endforeach()
  add_library(${name} STATIC ${sources})
  # A layer's files are compiled eight to a unity source: they share the
  # parsing of the headers and the code of the templates they instantiate.
  # Names at file scope (anonymous namespaces included) must therefore differ
  # between the files of one layer. The binding files, which carry their own
  # options, are compiled on their own. -DLUMARIS_UNITY=OFF compiles every
  # file on its own (quicker for a change to one file; shows a missing include).
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${LUMARIS_UNITY} UNITY_BUILD_BATCH_SIZE 8)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS} Threads::Threads)
endfunction()

lumaris_layer(lux_os      DIRS platform/os        DEPS SDL2::SDL2 ${CMAKE_DL_LIBS})
lumaris_layer(lux_gpu     DIRS platform/gpu       DEPS lux_os epoxy::epoxy)
lumaris_layer(lux_audio   DIRS platform/audio     DEPS lux_os SndFile::sndfile)
lumaris_layer(lux_video   DIRS platform/video     DEPS lux_os theora::headers)
lumaris_layer(orrery_saving DIRS Orrery/Saving    DEPS lux_os tinyxml::tinyxml utfcpp::utfcpp)
lumaris_layer(lux         DIRS platform           DEPS lux_os lux_gpu lux_audio orrery_saving
                                                       SDL2::image libpng::png libdeflate::deflate libzip::headers utfcpp::utfcpp Boost::boost)
lumaris_layer(orrery_core DIRS Orrery/Core        DEPS lux)
lumaris_layer(script      DIRS script             DEPS orrery_core lua51::lua luabind::luabind)
# luabind raises its own errors (a call whose arguments fit none of a
# binding's forms, a read-only property set, ...) with lua_error, in C++ terms
# and without the script's line. Every program that links the script layer
# has lua_error wrapped: each call of it in the engine's and luabind's code
# (both linked into the program; Lua is a shared library) goes through
# __wrap_lua_error (script/LuabindErrors.cpp), which says such an error in a
# script's terms while the raising call's frame is whole. The symbol is asked
# for up front so that the single pass of the GNU linkers takes it from the
# script layer whichever object refers to it first.
target_link_options(script INTERFACE "LINKER:--wrap=lua_error" "LINKER:--undefined=__wrap_lua_error")
lumaris_layer(media_core  DIRS media/core         DEPS orrery_core lux_audio)
lumaris_layer(framework   DIRS framework Orrery/Engine DEPS script media_core)
lumaris_layer(gui         DIRS gui                DEPS framework)
lumaris_layer(screens     DIRS screens            DEPS gui)
lumaris_layer(media       DIRS media              DEPS screens media_core lux_video)
lumaris_layer(game        DIRS src                DEPS media screens gui framework box2d::box2d)

# luabind's headers cost several seconds of CPU in every file that includes
# them, most of it spent expanding Boost's preprocessor loops over each arity.
# They are precompiled once, with the script layer, and every target above it
# reuses that header in the files that include luabind (directly or through the
# headers below, which bring it in); its other files compile without it, so
# that their own includes stay complete. lumaris_luabind_pch(target) applies
# this to a target; a unity-built target takes it in all its files when any of
# them needs it.
set(LUMARIS_LUABIND_INCLUDE_REGEX
    "#include [<\"](luabind/(luabind|object|class)\\.hpp|script/(ScriptLuabind|CheckedPointer|FastMethods)\\.h|src/Game/ScriptObjectHolder\\.h|Orrery/Engine/CompositionScriptObject\\.h)")
function(lumaris_luabind_pch target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(unity ${target} UNITY_BUILD)
  set(users "")
  set(others "")
  foreach(f ${sources})
    get_filename_component(f ${f} ABSOLUTE BASE_DIR ${source_dir})
    file(STRINGS ${f} hits REGEX "${LUMARIS_LUABIND_INCLUDE_REGEX}")
    if(hits)
      list(APPEND users ${f})
    else()
      list(APPEND others ${f})
    endif()
  endforeach()
  if(NOT users)
    return()
  endif()
  if(target STREQUAL "script")
    target_precompile_headers(script PRIVATE <luabind/luabind.hpp> <luabind/object.hpp>)
  else()
    target_precompile_headers(${target} REUSE_FROM script)
  endif()
  if(others AND NOT unity)
    set_source_files_properties(${others} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
foreach(layer script framework gui screens media game)
  lumaris_luabind_pch(${layer})
endforeach()

# Everything the programs link: the layers, highest first, so that each static
# library comes before those it uses. Only the objects a program uses are
# linked; nothing in the engine relies on an object being linked for its static
# initialisation (script bindings are registered by explicit calls,
# script/ScriptRegistry.h).
get_property(LUMARIS_LAYERS GLOBAL PROPERTY LUMARIS_LAYERS)
set(layers_highest_first ${LUMARIS_LAYERS})
list(REVERSE layers_highest_first)
add_library(lumaris_engine INTERFACE)
target_link_libraries(lumaris_engine INTERFACE ${layers_highest_first})
