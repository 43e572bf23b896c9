# The plug-in: the shared code in two libraries, the effect (`Quillfern`) and
# the editor with its pictures (`QuillfernEditor`), and a module per format
# that links both.
juce_set_vst2_sdk_path("${PROJECT_SOURCE_DIR}/Builds/vst2")

set(QUILLFERN_FORMATS VST VST3 LV2 Standalone CACHE STRING "Plug-in formats to build")

juce_add_plugin(Quillfern
  PRODUCT_NAME "${QUILLFERN_PRODUCT_NAME}"
  PLUGIN_NAME "${QUILLFERN_PRODUCT_NAME}"
  DESCRIPTION "${QUILLFERN_DESCRIPTION}"
  COMPANY_NAME "${QUILLFERN_MANUFACTURER}"
  COMPANY_WEBSITE "https://${QUILLFERN_WEB_HOST}"
  PLUGIN_MANUFACTURER_CODE "${QUILLFERN_MANUFACTURER_CODE}"
  PLUGIN_CODE "${QUILLFERN_PLUGIN_CODE}"
  VERSION "${QUILLFERN_VERSION}"
  AAX_IDENTIFIER "${QUILLFERN_AAX_IDENTIFIER}"
  FORMATS ${QUILLFERN_FORMATS}
  IS_SYNTH FALSE
  NEEDS_MIDI_INPUT FALSE
  NEEDS_MIDI_OUTPUT FALSE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS FALSE
  VST2_CATEGORY kPlugCategEffect
  # Hosts sort their effect browsers by this.
  VST3_CATEGORIES Fx Dynamics
  AAX_CATEGORY AAX_ePlugInCategory_Dynamics
  COPY_PLUGIN_AFTER_BUILD FALSE)

# The effect: engine, processor, saved state and update check, with the
# framework's modules. Everything links it; the renderer links nothing else.
set(QUILLFERN_SOURCES
  Source/engine/QuillfernAudioProcessor.cpp
  Source/engine/KnobParameter.cpp
  Source/engine/SavedState.cpp
  Source/engine/SavedStateReader.cpp
  Source/update/CheckForNewVersion.cpp
  Source/update/UpdateCheck.cpp
  Source/update/HttpStatus.cpp
  Source/update/UpdateServer.cpp)
target_sources(Quillfern PRIVATE ${QUILLFERN_SOURCES})
quillfern_warnings_on_sources(${QUILLFERN_SOURCES})

target_include_directories(Quillfern PUBLIC "${PROJECT_SOURCE_DIR}/Source")

# The editor's pictures, compiled in as BinaryData::<name>_png, each also at
# twice the resolution for high-density screens (<name>2x_png). The 2x knob
# strips come in 13 pieces of five frames each (<name>2x_00_png ...).
set(QUILLFERN_STRIP_PIECES_2X)
foreach(strip depthKnob snapKnob)
  foreach(piece RANGE 12)
    if(piece LESS 10)
      set(piece "0${piece}")
    endif()
    list(APPEND QUILLFERN_STRIP_PIECES_2X "${PROJECT_SOURCE_DIR}/Resources/${strip}2x_${piece}.png")
  endforeach()
endforeach()
juce_add_binary_data(QuillfernBinaryData
  HEADER_NAME BinaryData.h
  NAMESPACE BinaryData
  SOURCES
    "${PROJECT_SOURCE_DIR}/Resources/background.png"
    "${PROJECT_SOURCE_DIR}/Resources/depthKnob.png"
    "${PROJECT_SOURCE_DIR}/Resources/snapKnob.png"
    "${PROJECT_SOURCE_DIR}/Resources/bypassBtnOn.png"
    "${PROJECT_SOURCE_DIR}/Resources/background2x.png"
    ${QUILLFERN_STRIP_PIECES_2X}
    "${PROJECT_SOURCE_DIR}/Resources/bypassBtnOn2x.png")
set_target_properties(QuillfernBinaryData PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_compile_definitions(Quillfern
  PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    # Debian's JUCE ignores the LV2URI argument, so the bundle's URI is set here.
    JucePlugin_LV2URI="https://${QUILLFERN_WEB_HOST}/plugins/quillfern"
    QUILLFERN_WEB_HOST="${QUILLFERN_WEB_HOST}")

target_link_libraries(Quillfern
  PRIVATE
    juce::juce_audio_utils
    PkgConfig::QUILLFERN_SYSTEM_LIBS
    quillfern_expat
  PUBLIC
    quillfern_engine_kernel
    juce::juce_recommended_config_flags)

# The editor, its pictures and the plug-in class that pairs them with the
# effect (and the AAX description of that plug-in): the second half of the
# shared code, which every format links beside the effect. Like JUCE's own
# format targets, it sees the module headers without compiling the modules again.
set(QUILLFERN_EDITOR_SOURCES
  Source/editor/QuillfernPlugin.cpp
  Source/editor/QuillfernAudioProcessorEditor.cpp
  Source/editor/CustomLookAndFeel.cpp
  Source/editor/PictureAtScale.cpp
  Source/editor/KnobStrip.cpp
  Source/editor/AreaResampler.cpp
  Source/editor/EditorPictures.cpp
  Source/editor/PictureDecoder.cpp
  Source/editor/DesktopScale.cpp
  Source/editor/Dialogs.cpp
  Source/editor/DialogTexts.cpp
  Source/editor/UiLanguage.cpp
  Source/editor/WebBrowser.cpp
  Source/editor/RepaintFallback.cpp
  Source/aax/AaxDescription.cpp)
add_library(QuillfernEditor STATIC ${QUILLFERN_EDITOR_SOURCES})
quillfern_warnings_on_sources(${QUILLFERN_EDITOR_SOURCES})
# A quoted string: labels such as "linux" would not survive stringification.
set_source_files_properties(Source/aax/AaxDescription.cpp PROPERTIES
  COMPILE_DEFINITIONS "QUILLFERN_AAX_IDENTIFIER=\"${QUILLFERN_AAX_IDENTIFIER}\"")
# Compiled as the framework compiles the shared code: its private settings
# (which formats are built) and hidden symbols.
get_target_property(_quillfern_shared_code_settings Quillfern COMPILE_DEFINITIONS)
list(FILTER _quillfern_shared_code_settings INCLUDE REGEX "^(JucePlugin_Build_|JUCE_SHARED_CODE)")
target_include_directories(QuillfernEditor PRIVATE $<TARGET_PROPERTY:Quillfern,INCLUDE_DIRECTORIES>)
target_compile_definitions(QuillfernEditor PRIVATE ${_quillfern_shared_code_settings})
target_link_libraries(QuillfernEditor PUBLIC Quillfern QuillfernBinaryData PRIVATE PkgConfig::QUILLFERN_SYSTEM_LIBS)
set_target_properties(QuillfernEditor PROPERTIES POSITION_INDEPENDENT_CODE ON
  C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
foreach(format ${QUILLFERN_FORMATS})
  if(TARGET Quillfern_${format})
    target_link_libraries(Quillfern_${format} PRIVATE QuillfernEditor)
  endif()
endforeach()

# Links a test, benchmark or tool to the shared code: the effect and the
# editor, as the formats have them.
function(quillfern_link_shared_code target)
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Quillfern,INCLUDE_DIRECTORIES>)
  target_link_libraries(${target} PRIVATE QuillfernEditor)
endfunction()

# Links a tool with no window to the effect alone, without the editor's pictures.
function(quillfern_link_effect_code target)
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Quillfern,INCLUDE_DIRECTORIES>)
  target_link_libraries(${target} PRIVATE Quillfern)
endfunction()

# Hosts look for "Quillfern.so", not "libQuillfern.so". The FST headers carry
# unconditional #warning notes about their own sources.
if(TARGET Quillfern_VST)
  set_target_properties(Quillfern_VST PROPERTIES PREFIX "")
  target_compile_options(Quillfern_VST PRIVATE -Wno-cpp)
endif()

# The framework's LV2 descriptions, corrected after it writes them.
if(TARGET Quillfern_LV2)
  add_custom_command(TARGET Quillfern_LV2 POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -DBUNDLE=$<TARGET_FILE_DIR:Quillfern_LV2> -P "${PROJECT_SOURCE_DIR}/cmake/Lv2Turtle.cmake"
    VERBATIM)
endif()
