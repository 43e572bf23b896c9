# Run by CPack once it has written the Debian package (CPACK_POST_BUILD_SCRIPTS):
# packs the package again with dpkg-deb, its data compressed by xz at level 9.
# Every plug-in format carries the same editor pictures, tens of
# megabytes apart in the archive; CPack's gzip (32 KB window) and its xz
# (8 MB dictionary) see each copy afresh, while xz -9's 64 MB dictionary spans
# neighbouring binaries, so each copy after the first costs next to nothing.
# One thread, so the whole archive is one block and one dictionary. (The
# extreme strategy takes a fifth longer for no smaller a package.)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  # Unpacked under umask 022, so that no file loses the modes CPack gave it.
  execute_process(COMMAND sh -c "umask 022 && exec dpkg-deb --raw-extract \"$1\" \"$2\"" sh "${deb}" "${tree}"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --root-owner-group --threads-max=1 -Zxz -z9 --build "${tree}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
