# Sanitizer builds. Included before any target exists, so that every target,
# including the framework's module sources compiled into the shared code
# library, is instrumented alike:
#   address  AddressSanitizer + UndefinedBehaviorSanitizer, stopping at the first report
#   thread   ThreadSanitizer
#   fuzzer   (clang only) address + undefined + libFuzzer coverage; the fuzz
#            targets add -fsanitize=fuzzer to their own link
set(QUILLFERN_SANITIZE "" CACHE STRING "Sanitizer build: empty, address, thread or fuzzer")
set_property(CACHE QUILLFERN_SANITIZE PROPERTY STRINGS "" address thread fuzzer)

set(_quillfern_sanitize_flags "")
if(QUILLFERN_SANITIZE STREQUAL "address")
  set(_quillfern_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(QUILLFERN_SANITIZE STREQUAL "thread")
  set(_quillfern_sanitize_flags -fsanitize=thread)
elseif(QUILLFERN_SANITIZE STREQUAL "fuzzer")
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUILLFERN_SANITIZE=fuzzer needs clang (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
  endif()
  set(_quillfern_sanitize_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
elseif(NOT QUILLFERN_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QUILLFERN_SANITIZE must be empty, address, thread or fuzzer, not '${QUILLFERN_SANITIZE}'")
endif()

if(_quillfern_sanitize_flags)
  # Frame pointers and line tables give readable reports from optimised code.
  add_compile_options(${_quillfern_sanitize_flags} -fno-omit-frame-pointer -g1)
  add_link_options(${_quillfern_sanitize_flags})
endif()

# The framework's FLAC reader shifts negative samples left, which C++17 leaves
# undefined (every compiler does the arithmetic shift that C++20 defines). The
# product reads no audio through it; only the renderer's tests use it, as the
# reference the renderer's own reading is compared with.
if(QUILLFERN_SANITIZE STREQUAL "address")
  get_target_property(_quillfern_juce_modules juce::juce_audio_formats INTERFACE_JUCE_MODULE_PATH)
  set_source_files_properties("${_quillfern_juce_modules}/juce_audio_formats/juce_audio_formats.cpp"
                              PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift-base)
endif()
