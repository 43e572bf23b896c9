# The framework's VST3 hosting, compiled once into a library for the test
# programs that load the built VST3 module as a host does. It is the
# framework's own copy, apart from the plug-in's shared code.
get_target_property(_quillfern_juce_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
add_library(quillfern_vst3_host STATIC "${CMAKE_CURRENT_LIST_DIR}/Vst3Plugin.cpp")
target_link_libraries(quillfern_vst3_host
  PRIVATE juce::juce_audio_processors PkgConfig::QUILLFERN_SYSTEM_LIBS
  PUBLIC juce::juce_recommended_config_flags)
target_compile_definitions(quillfern_vst3_host PUBLIC
  JUCE_PLUGINHOST_VST3=1 JUCE_STANDALONE_APPLICATION=1 JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0
  JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0 JUCE_MODAL_LOOPS_PERMITTED=1)
target_include_directories(quillfern_vst3_host PUBLIC
  "${PROJECT_SOURCE_DIR}/tests" "${_quillfern_juce_modules}/juce_audio_processors/format_types/VST3_SDK")

# A test program on that hosting library, the bundle it checks passed in.
function(quillfern_add_vst3_host_program name)
  add_executable(${name} ${ARGN} "${PROJECT_SOURCE_DIR}/tests/support/JuceTestMain.cpp"
                 "${PROJECT_SOURCE_DIR}/tests/support/TestSignal.cpp" "${PROJECT_SOURCE_DIR}/tests/vst2/ReferenceRender.cpp"
                 "${PROJECT_SOURCE_DIR}/tests/vst2/Vst2Module.cpp")
  target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:quillfern_vst3_host,INCLUDE_DIRECTORIES>
                             "${PROJECT_SOURCE_DIR}/Builds/vst2" "${CMAKE_BINARY_DIR}/fst")
  target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:quillfern_vst3_host,COMPILE_DEFINITIONS>)
  target_link_libraries(${name} PRIVATE quillfern_vst3_host GTest::gtest ${CMAKE_DL_LIBS})
  target_compile_options(${name} PRIVATE -Wno-cpp) # FST's notes about its own sources
  add_dependencies(${name} Quillfern_VST3 Quillfern_VST)
endfunction()
