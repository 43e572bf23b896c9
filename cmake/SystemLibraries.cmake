# Debian's JUCE is built without its bundled codecs and networking back end:
# it expects the system's libraries instead.
if(WIN32)
  include(cmake/WindowsLibraries.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUILLFERN_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
  libcurl fontconfig flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
