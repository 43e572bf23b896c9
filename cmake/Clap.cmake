# The CLAP module (`Quillfern_CLAP`, "Quillfern.clap"), built by the companion
# library in third_party/ from the same effect and editor as the other formats.
# Its id is fixed forever: hosts store projects under it, so it never follows
# the web host that test builds point elsewhere.
option(QUILLFERN_BUILD_CLAP "Build the CLAP module" ON)
if(NOT QUILLFERN_BUILD_CLAP)
  return()
endif()

add_subdirectory("${PROJECT_SOURCE_DIR}/third_party/clap-juce-extensions" clap-juce-extensions EXCLUDE_FROM_ALL)
clap_juce_extensions_plugin(TARGET Quillfern
  CLAP_ID "${QUILLFERN_CLAP_ID}"
  CLAP_FEATURES audio-effect transient-shaper stereo mono
  # A parameter change inside a block splits the block there, so that it
  # lands on its own sample, as the effect reads its parameters per sample.
  CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES 1)

# The library links its small extension library into the shared code, which
# would change how the effect, the renderer and every test are compiled; only
# this module needs it.
foreach(_property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
  get_target_property(_libraries Quillfern ${_property})
  list(REMOVE_ITEM _libraries clap_juce_extensions)
  set_property(TARGET Quillfern PROPERTY ${_property} "${_libraries}")
endforeach()
target_link_libraries(Quillfern_CLAP PRIVATE clap_juce_extensions QuillfernEditor)

# Hosts find the module by `clap_entry` alone; the engine's own symbols and
# the libraries' stay inside it. (A Windows module exports what is marked for
# export, which is `clap_entry` alone.)
if(NOT WIN32)
  set(_quillfern_clap_exports "${PROJECT_SOURCE_DIR}/Builds/clap/exports.map")
  target_link_options(Quillfern_CLAP PRIVATE "-Wl,--version-script=${_quillfern_clap_exports}")
  set_property(TARGET Quillfern_CLAP APPEND PROPERTY LINK_DEPENDS "${_quillfern_clap_exports}")
endif()
