# Debian's nlohmann-json for the web build: the same headers, reached through the web include
# folder (see cmake/web-toolchain.cmake) instead of /usr/include.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  # The page cannot catch exceptions (Emscripten's default), so a throw ends the game either
  # way; without its exception objects and their messages the library is smaller.
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${RINGSHOT_WEB_INCLUDE}"
    INTERFACE_COMPILE_DEFINITIONS JSON_NOEXCEPTION)
endif()
