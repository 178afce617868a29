# The web build: Emscripten from Debian, with Box2D compiled for WebAssembly (scripts/web.sh
# makes it) and Debian's header-only libraries (nlohmann-json, stb) seen through a folder of
# links, never through /usr/include, whose C library headers are not Emscripten's.
#
#   cmake -S . -B build/web-cmake -DCMAKE_TOOLCHAIN_FILE=cmake/web-toolchain.cmake \
#         -DRINGSHOT_WEB_DEPS=build/web-deps -DRINGSHOT_HOST_FONTBAKE=...
# RINGSHOT_WEB_DEPS holds prefix/ (Box2D installed there); include/ and pkgconfig/ are made here.

execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE _emscripten_root
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _em_result)
if(NOT _em_result EQUAL 0 OR NOT EXISTS "${_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "Emscripten not found (em-config): install the Debian package emscripten")
endif()
include("${_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

# Try-compile projects read the toolchain again: pass the folder down through the environment.
if(NOT RINGSHOT_WEB_DEPS)
  set(RINGSHOT_WEB_DEPS "$ENV{RINGSHOT_WEB_DEPS}")
endif()
if(NOT RINGSHOT_WEB_DEPS)
  message(FATAL_ERROR "set RINGSHOT_WEB_DEPS to the web dependency folder (scripts/web.sh makes it)")
endif()
get_filename_component(RINGSHOT_WEB_DEPS "${RINGSHOT_WEB_DEPS}" ABSOLUTE)
set(ENV{RINGSHOT_WEB_DEPS} "${RINGSHOT_WEB_DEPS}")

# <nlohmann/...> and <stb/...> without the rest of /usr/include.
set(RINGSHOT_WEB_INCLUDE "${RINGSHOT_WEB_DEPS}/include")
foreach(_lib nlohmann stb)
  if(NOT EXISTS "${RINGSHOT_WEB_INCLUDE}/${_lib}")
    if(NOT EXISTS "/usr/include/${_lib}")
      message(FATAL_ERROR "/usr/include/${_lib} missing: install nlohmann-json3-dev and libstb-dev")
    endif()
    file(MAKE_DIRECTORY "${RINGSHOT_WEB_INCLUDE}")
    file(CREATE_LINK "/usr/include/${_lib}" "${RINGSHOT_WEB_INCLUDE}/${_lib}" SYMBOLIC)
  endif()
endforeach()

# stb through pkg-config, as the native build finds it, minus the native library: the web
# build compiles the implementations it needs.
set(_pc "${RINGSHOT_WEB_DEPS}/pkgconfig")
string(CONCAT _stb_pc "Name: stb\nDescription: stb headers for the web build\nVersion: 0.0\n"
  "Cflags: -I${RINGSHOT_WEB_INCLUDE} -I${RINGSHOT_WEB_INCLUDE}/stb\nLibs:\n")
if(EXISTS "${_pc}/stb.pc")
  file(READ "${_pc}/stb.pc" _old_pc)
endif()
if(NOT _old_pc STREQUAL _stb_pc)
  file(WRITE "${_pc}/stb.pc" "${_stb_pc}")
endif()
set(ENV{PKG_CONFIG_LIBDIR} "${_pc}")
set(ENV{PKG_CONFIG_PATH} "")

set(box2d_DIR "${RINGSHOT_WEB_DEPS}/prefix/lib/cmake/box2d" CACHE PATH "Box2D built for the web")
set(nlohmann_json_DIR "${CMAKE_CURRENT_LIST_DIR}/web/nlohmann_json" CACHE PATH
  "nlohmann-json for the web")

# What this Emscripten's libc++ lacks of C++20 (<coroutine>, floating-point from_chars).
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/web/compat")

# Phones download every byte: smallest code, link-time optimisation across the whole game.
# This emcc turns -Oz into -fno-inline-functions, which leaves every std::min, vector::size and
# allocator call a real call: filling a sprite atlas took a call a byte. -finline-functions
# gives back the size-aware inliner, and the code is smaller for it (-10 KB brotli).
# (The coroutine types come from the TS header, which clang 14 warns about.)
set(CMAKE_CXX_FLAGS "-flto -finline-functions -Wno-deprecated-experimental-coroutine" CACHE STRING "")
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "")
