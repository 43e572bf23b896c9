# Settings of the Windows x64 build (cross-built with mingw-w64 through
# cmake/MingwToolchain.cmake; see scripts/windows.sh).

# The FST headers live in the host's /usr/include, which must never be on a
# mingw include path: the build uses a copy of just those headers.
file(COPY /usr/include/pluginterfaces/fst DESTINATION "${CMAKE_BINARY_DIR}/fst/pluginterfaces")
target_include_directories(Quillfern PUBLIC "${CMAKE_BINARY_DIR}/fst")

# The version resource and the application manifest, from the identity.
set(QUILLFERN_MANIFEST_FILE "${PROJECT_SOURCE_DIR}/Builds/windows/Quillfern.manifest")
configure_file("${PROJECT_SOURCE_DIR}/Builds/windows/Quillfern.rc.in" "${CMAKE_BINARY_DIR}/Quillfern.rc" @ONLY)
set_property(SOURCE "${CMAKE_BINARY_DIR}/Quillfern.rc" APPEND PROPERTY OBJECT_DEPENDS "${QUILLFERN_MANIFEST_FILE}")

# Every module carries the same resources and ships stripped. The VST 2 module
# is "Quillfern.dll" (hosts look for that, not "libQuillfern.dll"); the VST3 one
# is "Quillfern.vst3" inside its bundle, as the framework lays it out; the CLAP
# one "Quillfern.clap" (cmake/Clap.cmake).
foreach(module Quillfern_VST Quillfern_VST3 Quillfern_CLAP)
  if(TARGET ${module})
    target_sources(${module} PRIVATE "${CMAKE_BINARY_DIR}/Quillfern.rc")
    target_link_options(${module} PRIVATE $<$<CONFIG:Release>:-s>)
  endif()
endforeach()
if(TARGET Quillfern_VST)
  set_target_properties(Quillfern_VST PROPERTIES PREFIX "")
endif()
