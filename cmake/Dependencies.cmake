# Third-party libraries, found as Debian 12 installs them. luabind is built by
# tools/setup.sh against Lua 5.1 into LUABIND_ROOT.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
find_package(Boost REQUIRED COMPONENTS system filesystem thread)

function(lumaris_pkg target module)
  pkg_check_modules(${target}_PC REQUIRED IMPORTED_TARGET ${module})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${target} INTERFACE PkgConfig::${target}_PC)
endfunction()

if(NOT TARGET SDL2::image)
  lumaris_pkg(sdl2_image_pc SDL2_image)
  add_library(SDL2::image ALIAS sdl2_image_pc)
endif()
# PNG pictures are decoded with libpng directly, straight into the engine's
# pixels (SDL2_image links the same library for the other formats), their
# common form with libdeflate's inflating (a library SDL2_image's TIFF reader
# loads anyway).
lumaris_pkg(png_pc libpng)
add_library(libpng::png ALIAS png_pc)
lumaris_pkg(deflate_pc libdeflate)
add_library(libdeflate::deflate ALIAS deflate_pc)
lumaris_pkg(epoxy_pc epoxy)
add_library(epoxy::epoxy ALIAS epoxy_pc)
# Likewise the engine opens the zip library when the first resource pack is
# attached (platform/files/ZipLibrary.h); tests and the pack fuzzer that write or
# read zips themselves link libzip::zip.
lumaris_pkg(zip_pc libzip)
add_library(libzip::zip ALIAS zip_pc)
add_library(libzip::headers INTERFACE IMPORTED GLOBAL)
target_include_directories(libzip::headers INTERFACE ${zip_pc_PC_INCLUDE_DIRS})
lumaris_pkg(sndfile_pc sndfile)
add_library(SndFile::sndfile ALIAS sndfile_pc)
# TinyXML and libogg are linked from their static archives (Debian builds them
# position-independent): shared libraries fewer to load and relocate at every
# start.
# The engine compiles against the Theora decoder's headers and opens the library
# itself when the first movie plays (platform/video/TheoraLibrary.h); programs
# that call the decoder directly (the video benchmark's floor) link theora::theora.
lumaris_pkg(theora_pc "theoradec;ogg")
add_library(theora::theora ALIAS theora_pc)
find_library(OGG_STATIC NAMES libogg.a REQUIRED)
add_library(theora::headers INTERFACE IMPORTED GLOBAL)
target_include_directories(theora::headers INTERFACE ${theora_pc_PC_INCLUDE_DIRS})
target_link_libraries(theora::headers INTERFACE ${OGG_STATIC})
lumaris_pkg(theoraenc_pc "theoraenc;vorbisenc;vorbis;ogg")
add_library(theora::encoder ALIAS theoraenc_pc)

find_library(TINYXML_STATIC NAMES libtinyxml.a REQUIRED)
add_library(tinyxml::tinyxml INTERFACE IMPORTED GLOBAL)
target_link_libraries(tinyxml::tinyxml INTERFACE ${TINYXML_STATIC})
target_compile_definitions(tinyxml::tinyxml INTERFACE TIXML_USE_STL)

add_library(utfcpp::utfcpp INTERFACE IMPORTED GLOBAL)
target_include_directories(utfcpp::utfcpp INTERFACE /usr/include/utf8cpp)

find_library(BOX2D_LIB box2d REQUIRED)
add_library(box2d::box2d INTERFACE IMPORTED GLOBAL)
target_link_libraries(box2d::box2d INTERFACE ${BOX2D_LIB})

if(DEFINED ENV{LUMARIS_DEPS})
  set(lumaris_deps "$ENV{LUMARIS_DEPS}")
else()
  set(lumaris_deps "$ENV{HOME}/.cache/lumaris-deps")
endif()

# Lua 5.1 is linked as Debian's shared library on purpose: the script loop
# (bytecode, table reads, calls into bindings) runs about 10 % slower from a
# static archive, whether Debian's own or one built from its sources, with or
# without -fPIC, though the calls then skip the library's stubs (measured with
# bench/script_functions' move loops, same run).
#
# The sanitizer build (-DLUMARIS_SANITIZE=ON) compiles Lua instead, from Debian's
# sources of the installed package (fetched by tools/setup.sh into the deps
# folder, its patches applied), with the build's own compiler and sanitizer
# flags: a use of freed memory or an overflow inside Lua is then reported
# like one in the engine. The system's library is not instrumented, so a
# script value read from a closed state (lua_rawgeti on freed memory) passed
# the sanitizer build unseen. luabind, built against the same headers, links
# this library in place of the system's.
if(LUMARIS_SANITIZE)
  if(NOT LUA51_SOURCE_DIR)
    set(LUA51_SOURCE_DIR "${lumaris_deps}/lua5.1-source")
  endif()
  if(NOT EXISTS "${LUA51_SOURCE_DIR}/debian-version" OR NOT EXISTS "${LUA51_SOURCE_DIR}/src/lua5.1-deb-multiarch.h")
    message(FATAL_ERROR "Lua 5.1's sources for the sanitizer build are not in ${LUA51_SOURCE_DIR}: run tools/setup.sh")
  endif()
  # The library's files as Debian's liblua5.1 has them (src/Makefile's CORE_O
  # and LIB_O, built with -DLUA_USE_LINUX): not the interpreter, the compiler
  # or its listing.
  set(lua51_sources)
  foreach(name lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate lstring ltable ltm
               lundump lvm lzio lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
    list(APPEND lua51_sources "${LUA51_SOURCE_DIR}/src/${name}.c")
  endforeach()
  # A shared library, as Debian's: the script layer wraps lua_error for the
  # engine's and luabind's calls (cmake/Layers.cmake), and a static Lua would
  # have the calls inside its own library (luaL_error, the base library's
  # error) wrapped too.
  add_library(lua51_sanitized SHARED ${lua51_sources})
  set_target_properties(lua51_sanitized PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  target_compile_definitions(lua51_sanitized PRIVATE LUA_USE_LINUX)
  # Third-party code: its warnings are not ours. Lua counts on int arithmetic
  # that wraps (luaH_getnum tests an array index by key - 1 as unsigned, which
  # overflows for the key -2^31 a script may write), as Debian's build does.
  target_compile_options(lua51_sanitized PRIVATE -w -fno-sanitize=signed-integer-overflow)
  target_include_directories(lua51_sanitized SYSTEM PUBLIC "${LUA51_SOURCE_DIR}/src" "${LUA51_SOURCE_DIR}/etc")
  target_link_libraries(lua51_sanitized PUBLIC m ${CMAKE_DL_LIBS})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${LUA51_SOURCE_DIR}/debian-version")
  add_library(lua51::lua ALIAS lua51_sanitized)
else()
  lumaris_pkg(lua51_pc lua5.1)
  add_library(lua51::lua ALIAS lua51_pc)
endif()

if(NOT LUABIND_ROOT)
  set(LUABIND_ROOT "${lumaris_deps}/luabind-lua5.1")
endif()
if(NOT EXISTS "${LUABIND_ROOT}/lib/libluabind51.a")
  message(FATAL_ERROR "luabind for Lua 5.1 not found in ${LUABIND_ROOT}: run tools/setup.sh")
endif()
# luabind is built with the project's patches (tools/luabind/*.patch): a cache
# built with other ones (an older set-up's) would build without complaint and
# bring back what they mend. tools/setup.sh writes the same digest.
file(GLOB luabind_patches "${CMAKE_SOURCE_DIR}/tools/luabind/*.patch")
set(luabind_patch_text "")
foreach(patch_file ${luabind_patches})
  file(READ "${patch_file}" patch_part)
  string(APPEND luabind_patch_text "${patch_part}")
endforeach()
string(SHA256 luabind_patch_level "${luabind_patch_text}")
set(luabind_stamp "")
if(EXISTS "${LUABIND_ROOT}/patches.sha256")
  file(STRINGS "${LUABIND_ROOT}/patches.sha256" luabind_stamp LIMIT_COUNT 1)
endif()
if(NOT luabind_stamp STREQUAL luabind_patch_level)
  message(FATAL_ERROR "luabind in ${LUABIND_ROOT} was built without the project's current patches "
                      "(tools/luabind): run tools/setup.sh, which builds it again")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${luabind_patches} "${LUABIND_ROOT}/patches.sha256")
add_library(luabind::luabind STATIC IMPORTED GLOBAL)
set_target_properties(luabind::luabind PROPERTIES IMPORTED_LOCATION "${LUABIND_ROOT}/lib/libluabind51.a")
# luabind's headers are third-party: include them as system headers to keep warnings ours.
target_include_directories(luabind::luabind SYSTEM INTERFACE "${LUABIND_ROOT}/include")
target_link_libraries(luabind::luabind INTERFACE lua51::lua Boost::boost)
target_compile_definitions(luabind::luabind INTERFACE LUABIND_USE_CXX11 BOOST_BIND_GLOBAL_PLACEHOLDERS)
