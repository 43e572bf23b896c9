# The framework's VST3 hosting, for the test programs that load the built VST3
# module as a host does. The framework's modules come from the shared code's
# library, so that a build compiles them once: only juce_audio_processors is
# compiled again here, with the shared code's settings and the hosting on. Its
# object is linked directly, ahead of the library, whose own copy of that
# module is then never pulled in (nor any of the product's code).
get_target_property(_quillfern_juce_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
add_library(quillfern_vst3_host OBJECT "${CMAKE_CURRENT_LIST_DIR}/Vst3Plugin.cpp"
            "${_quillfern_juce_modules}/juce_audio_processors/juce_audio_processors.cpp")
target_compile_definitions(quillfern_vst3_host PUBLIC $<TARGET_PROPERTY:Quillfern,COMPILE_DEFINITIONS>
                           JUCE_PLUGINHOST_VST3=1)
target_include_directories(quillfern_vst3_host PUBLIC $<TARGET_PROPERTY:Quillfern,INCLUDE_DIRECTORIES>
  "${PROJECT_SOURCE_DIR}/tests" "${_quillfern_juce_modules}/juce_audio_processors/format_types/VST3_SDK")
target_link_libraries(quillfern_vst3_host PUBLIC Quillfern)

# A test program on that hosting, the bundle it checks passed in.
function(quillfern_add_vst3_host_program name)
  add_executable(${name} ${ARGN} "${PROJECT_SOURCE_DIR}/tests/support/JuceTestMain.cpp"
                 "${PROJECT_SOURCE_DIR}/tests/support/TestSignal.cpp" "${PROJECT_SOURCE_DIR}/tests/vst2/ReferenceRender.cpp"
                 "${PROJECT_SOURCE_DIR}/tests/vst2/Vst2Module.cpp")
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/Builds/vst2")
  # The FST headers (the host's /usr/include, or their copy in a cross build).
  target_include_directories(${name} SYSTEM PRIVATE "${CMAKE_BINARY_DIR}/fst")
  target_link_libraries(${name} PRIVATE quillfern_vst3_host GTest::gtest ${CMAKE_DL_LIBS})
  target_compile_options(${name} PRIVATE -Wno-cpp) # FST's notes about its own sources
  add_dependencies(${name} Quillfern_VST3 Quillfern_VST)
endfunction()
