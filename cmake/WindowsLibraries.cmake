# The Windows build's stand-in for the system libraries that pkg-config finds
# on Linux: static mingw-w64 builds made by scripts/windows-deps.sh, and
# Debian's mingw zlib. Networking goes through WinINet, which is part of
# Windows. The module reads no audio files, so FLAC and Ogg Vorbis are left out.
set(QUILLFERN_WINDOWS_DEPS "${PROJECT_SOURCE_DIR}/build-windows-deps/prefix" CACHE PATH
    "Prefix holding the static mingw-w64 libpng, libjpeg and expat")
foreach(lib png16 jpeg expat)
  if(NOT EXISTS "${QUILLFERN_WINDOWS_DEPS}/lib/lib${lib}.a")
    message(FATAL_ERROR "${QUILLFERN_WINDOWS_DEPS}/lib/lib${lib}.a is missing: run scripts/windows-deps.sh")
  endif()
endforeach()
find_library(QUILLFERN_MINGW_ZLIB libz.a REQUIRED)
# Google Benchmark for the benchmarks, from the same prefix.
list(APPEND CMAKE_PREFIX_PATH "${QUILLFERN_WINDOWS_DEPS}")

add_library(PkgConfig::QUILLFERN_SYSTEM_LIBS INTERFACE IMPORTED)
target_include_directories(PkgConfig::QUILLFERN_SYSTEM_LIBS INTERFACE "${QUILLFERN_WINDOWS_DEPS}/include")
target_link_libraries(PkgConfig::QUILLFERN_SYSTEM_LIBS INTERFACE
  "${QUILLFERN_WINDOWS_DEPS}/lib/libpng16.a"
  "${QUILLFERN_WINDOWS_DEPS}/lib/libjpeg.a"
  "${QUILLFERN_WINDOWS_DEPS}/lib/libexpat.a"
  "${QUILLFERN_MINGW_ZLIB}")
target_compile_definitions(PkgConfig::QUILLFERN_SYSTEM_LIBS INTERFACE
  XML_STATIC JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
