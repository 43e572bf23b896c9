# Debian's hardening flags for a normal Linux build, the one the Debian package
# is made from: stack protector, fortified C library calls, stack clash and
# control-flow protection, read-only relocations bound at load time. Taken
# from dpkg-buildflags (all hardening features), keeping only the hardening
# flags: optimisation, debug information and warnings stay the build's own.
# Sanitizer builds and the Windows cross build leave them out.
option(QUILLFERN_HARDENING "Build with Debian's hardening flags" ON)
if(NOT QUILLFERN_HARDENING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_CROSSCOMPILING
   OR NOT QUILLFERN_SANITIZE STREQUAL "")
  return()
endif()

find_program(QUILLFERN_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT QUILLFERN_DPKG_BUILDFLAGS)
  message(STATUS "Hardening flags left out: dpkg-buildflags not found (scripts/setup.sh package)")
  return()
endif()

set(_quillfern_hardening_compile "")
set(_quillfern_hardening_link "")
foreach(_kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            "${QUILLFERN_DPKG_BUILDFLAGS}" --get ${_kind}
    OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(_flags UNIX_COMMAND "${_flags}")
  list(FILTER _flags INCLUDE REGEX "^(-fstack-protector|-fstack-clash-protection|-fcf-protection|-D_FORTIFY_SOURCE=|-Wl,-z,)")
  if(_kind STREQUAL "LDFLAGS")
    list(APPEND _quillfern_hardening_link ${_flags})
  else()
    list(APPEND _quillfern_hardening_compile ${_flags})
  endif()
endforeach()
# Debian 12's dpkg-buildflags does not ask for these two yet; later releases do.
list(APPEND _quillfern_hardening_compile -fstack-clash-protection -fcf-protection)
list(REMOVE_DUPLICATES _quillfern_hardening_compile)

# Fortified calls need optimisation; a Debug build would only warn.
foreach(_flag IN LISTS _quillfern_hardening_compile)
  if(_flag MATCHES "^-D_FORTIFY_SOURCE")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${_flag}>)
  else()
    add_compile_options(${_flag})
  endif()
endforeach()
add_link_options(${_quillfern_hardening_link})
message(STATUS "Hardening flags: ${_quillfern_hardening_compile} ${_quillfern_hardening_link}")
