# The XML parser that reads saved state from project files: the interface
# target `quillfern_expat`, which the shared code library links.
#
# By default it is the system's expat, found through pkg-config (Debian:
# libexpat1-dev). Another build (for example a cross build with its own static
# expat) sets both of these instead:
#   QUILLFERN_EXPAT_INCLUDE_DIR  folder holding expat.h
#   QUILLFERN_EXPAT_LIBRARY      the library file (a static one gets XML_STATIC)
set(QUILLFERN_EXPAT_INCLUDE_DIR "" CACHE PATH "expat.h folder; empty: the system's expat through pkg-config")
set(QUILLFERN_EXPAT_LIBRARY "" CACHE FILEPATH "expat library file; empty: the system's expat through pkg-config")

add_library(quillfern_expat INTERFACE)
if(QUILLFERN_EXPAT_INCLUDE_DIR OR QUILLFERN_EXPAT_LIBRARY)
  if(NOT EXISTS "${QUILLFERN_EXPAT_INCLUDE_DIR}/expat.h" OR NOT EXISTS "${QUILLFERN_EXPAT_LIBRARY}")
    message(FATAL_ERROR "QUILLFERN_EXPAT_INCLUDE_DIR must hold expat.h and QUILLFERN_EXPAT_LIBRARY must name the library")
  endif()
  target_include_directories(quillfern_expat INTERFACE "${QUILLFERN_EXPAT_INCLUDE_DIR}")
  target_link_libraries(quillfern_expat INTERFACE "${QUILLFERN_EXPAT_LIBRARY}")
  if(QUILLFERN_EXPAT_LIBRARY MATCHES "\\.(a|lib)$" AND NOT QUILLFERN_EXPAT_LIBRARY MATCHES "\\.dll\\.a$")
    target_compile_definitions(quillfern_expat INTERFACE XML_STATIC)
  endif()
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(QUILLFERN_EXPAT REQUIRED IMPORTED_TARGET expat)
  target_link_libraries(quillfern_expat INTERFACE PkgConfig::QUILLFERN_EXPAT)
endif()
