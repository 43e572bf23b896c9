# `cpack` in the build folder makes the Debian package quillfern_VERSION_amd64.deb
# from the install rules, rooted at /usr, with the maker as maintainer,
# dependencies computed from the binaries by dpkg-shlibdeps, and the Debian
# copyright file and changelog. Needs dpkg-dev and file (scripts/setup.sh package).
# Debian's documentation files: the copyright file carries the licence.
set(_quillfern_doc_dir "${CMAKE_CURRENT_BINARY_DIR}/debian-doc")
configure_file(Builds/debian/copyright.in "${_quillfern_doc_dir}/copyright" @ONLY)
configure_file(Builds/debian/changelog.in "${_quillfern_doc_dir}/changelog" @ONLY)
# Compressed without a name or time stamp, so the package is reproducible.
execute_process(COMMAND gzip -9 -n -f -k "${_quillfern_doc_dir}/changelog" COMMAND_ERROR_IS_FATAL ANY)
install(FILES "${_quillfern_doc_dir}/copyright" "${_quillfern_doc_dir}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/quillfern")
# The standalone app's manual page (it has no --help to write one from).
if(TARGET Quillfern_Standalone)
  configure_file(Builds/debian/Quillfern.1.in "${_quillfern_doc_dir}/Quillfern.1" @ONLY)
  execute_process(COMMAND gzip -9 -n -f -k "${_quillfern_doc_dir}/Quillfern.1" COMMAND_ERROR_IS_FATAL ANY)
  install(FILES "${_quillfern_doc_dir}/Quillfern.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()
# What lintian is told about the warnings that come from CPack itself.
install(FILES Builds/debian/lintian-overrides DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides"
        RENAME quillfern)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillfern)
set(CPACK_PACKAGE_VENDOR "${QUILLFERN_MANUFACTURER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "attack enhancer audio plug-in (VST, VST3, LV2)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Quillfern strengthens the attack of sounds, giving drums and other
percussive sounds more punch. Every sample goes, in double precision,
through a fast compressor used backwards, which raises what it would
turn down, and then through a limiter at 0 dBFS. Three automatable
parameters: Enable, Depth and Snap.

This package contains the VST 2 module, the VST3 and LV2 bundles for
Linux hosts such as Ardour, Qtractor, Reaper and Bitwig Studio, a
standalone application and a command-line renderer for audio files.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLFERN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${QUILLFERN_WEB_HOST}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The framework opens the X11 libraries at run time (dlopen), where
# dpkg-shlibdeps cannot see them; the editors and the standalone window need them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
# Then packed again with xz -9e, whose dictionary spans the binaries.
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/DebianRecompress.cmake")
include(CPack)
