# `cmake --install` puts the modules where Linux hosts look for them, under
# the install prefix: PREFIX/lib/vst, PREFIX/lib/vst3, PREFIX/lib/clap,
# PREFIX/lib/lv2 and the programs in PREFIX/bin. The destinations stay relative, so `--prefix`,
# DESTDIR and CPack all decide the root at install time. Plug-in hosts look in
# lib/, never in a multiarch folder, so these are not CMAKE_INSTALL_LIBDIR.
# scripts/install-for-user.sh installs the same files into ~/.vst, ~/.vst3,
# ~/.clap, ~/.lv2 and ~/.local/bin.
include(GNUInstallDirs)

# Build folders configured by earlier versions cached absolute folders in the
# home folder here, which made `--prefix` silently ineffective: forget those.
foreach(_var VST2 VST3 CLAP LV2 BIN)
  if(DEFINED ENV{HOME} AND QUILLFERN_${_var}_INSTALL_DIR MATCHES "^$ENV{HOME}/")
    unset(QUILLFERN_${_var}_INSTALL_DIR CACHE)
  endif()
endforeach()

set(QUILLFERN_VST2_INSTALL_DIR "lib/vst" CACHE STRING "Where the VST 2 module is installed (relative to the prefix)")
set(QUILLFERN_VST3_INSTALL_DIR "lib/vst3" CACHE STRING "Where the VST3 bundle is installed (relative to the prefix)")
set(QUILLFERN_CLAP_INSTALL_DIR "lib/clap" CACHE STRING "Where the CLAP module is installed (relative to the prefix)")
set(QUILLFERN_LV2_INSTALL_DIR "lib/lv2" CACHE STRING "Where the LV2 bundle is installed (relative to the prefix)")
set(QUILLFERN_BIN_INSTALL_DIR "${CMAKE_INSTALL_BINDIR}" CACHE STRING "Where the standalone app and tools are installed (relative to the prefix)")

if(TARGET Quillfern_VST)
  install(TARGETS Quillfern_VST LIBRARY DESTINATION "${QUILLFERN_VST2_INSTALL_DIR}")
endif()
# The bundles' binaries are installed as targets, so that `--strip` and CPack
# strip them like the others; the LV2 bundle's descriptions are copied beside.
if(TARGET Quillfern_VST3)
  get_target_property(_quillfern_vst3_binary_dir Quillfern_VST3 LIBRARY_OUTPUT_DIRECTORY)
  string(REGEX REPLACE "^.*\\.vst3/" "" _quillfern_vst3_binary_dir "${_quillfern_vst3_binary_dir}") # Contents/<arch>-linux
  install(TARGETS Quillfern_VST3 LIBRARY
          DESTINATION "${QUILLFERN_VST3_INSTALL_DIR}/${QUILLFERN_PRODUCT_NAME}.vst3/${_quillfern_vst3_binary_dir}")
endif()
if(TARGET Quillfern_CLAP)
  install(TARGETS Quillfern_CLAP LIBRARY DESTINATION "${QUILLFERN_CLAP_INSTALL_DIR}")
endif()
if(TARGET Quillfern_LV2)
  install(TARGETS Quillfern_LV2 LIBRARY DESTINATION "${QUILLFERN_LV2_INSTALL_DIR}/${QUILLFERN_PRODUCT_NAME}.lv2")
  install(DIRECTORY "$<TARGET_FILE_DIR:Quillfern_LV2>/"
          DESTINATION "${QUILLFERN_LV2_INSTALL_DIR}/${QUILLFERN_PRODUCT_NAME}.lv2" FILES_MATCHING PATTERN "*.ttl")
endif()
if(TARGET Quillfern_Standalone)
  install(TARGETS Quillfern_Standalone RUNTIME DESTINATION "${QUILLFERN_BIN_INSTALL_DIR}")
endif()
if(TARGET quillfern-render)
  install(TARGETS quillfern-render RUNTIME DESTINATION "${QUILLFERN_BIN_INSTALL_DIR}")
endif()
