# Settings of the Windows x64 build (cross-built with mingw-w64 through
# cmake/MingwToolchain.cmake; see scripts/windows.sh).

# The FST headers live in the host's /usr/include, which must never be on a
# mingw include path: the build uses a copy of just those headers.
file(COPY /usr/include/pluginterfaces/fst DESTINATION "${CMAKE_BINARY_DIR}/fst/pluginterfaces")
target_include_directories(Quillfern PUBLIC "${CMAKE_BINARY_DIR}/fst")

if(TARGET Quillfern_VST)
  # Hosts look for "Quillfern.dll", not "libQuillfern.dll".
  set_target_properties(Quillfern_VST PROPERTIES PREFIX "")

  # The version resource and the application manifest, from the identity.
  set(QUILLFERN_MANIFEST_FILE "${PROJECT_SOURCE_DIR}/Builds/windows/Quillfern.manifest")
  configure_file("${PROJECT_SOURCE_DIR}/Builds/windows/Quillfern.rc.in" "${CMAKE_BINARY_DIR}/Quillfern.rc" @ONLY)
  target_sources(Quillfern_VST PRIVATE "${CMAKE_BINARY_DIR}/Quillfern.rc")
  set_property(SOURCE "${CMAKE_BINARY_DIR}/Quillfern.rc" APPEND PROPERTY OBJECT_DEPENDS "${QUILLFERN_MANIFEST_FILE}")

  # Release modules ship stripped.
  target_link_options(Quillfern_VST PRIVATE $<$<CONFIG:Release>:-s>)
endif()
