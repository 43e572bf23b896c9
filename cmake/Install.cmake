# `cmake --install` puts the modules where Linux hosts look for them: by
# default in the user's ~/.vst, ~/.vst3 and ~/.lv2; with an explicit prefix,
# in PREFIX/lib/vst, PREFIX/lib/vst3 and PREFIX/lib/lv2.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(_quillfern_vst2_dir "$ENV{HOME}/.vst")
  set(_quillfern_vst3_dir "$ENV{HOME}/.vst3")
  set(_quillfern_lv2_dir  "$ENV{HOME}/.lv2")
  set(_quillfern_bin_dir  "$ENV{HOME}/.local/bin")
else()
  set(_quillfern_vst2_dir "lib/vst")
  set(_quillfern_vst3_dir "lib/vst3")
  set(_quillfern_lv2_dir  "lib/lv2")
  set(_quillfern_bin_dir  "bin")
endif()

set(QUILLFERN_VST2_INSTALL_DIR "${_quillfern_vst2_dir}" CACHE STRING "Where the VST 2 module is installed")
set(QUILLFERN_VST3_INSTALL_DIR "${_quillfern_vst3_dir}" CACHE STRING "Where the VST3 bundle is installed")
set(QUILLFERN_LV2_INSTALL_DIR "${_quillfern_lv2_dir}" CACHE STRING "Where the LV2 bundle is installed")
set(QUILLFERN_BIN_INSTALL_DIR "${_quillfern_bin_dir}" CACHE STRING "Where the standalone app and tools are installed")

if(TARGET Quillfern_VST)
  install(TARGETS Quillfern_VST LIBRARY DESTINATION "${QUILLFERN_VST2_INSTALL_DIR}")
endif()
if(TARGET Quillfern_VST3)
  install(DIRECTORY "$<TARGET_FILE_DIR:Quillfern_VST3>/../../"
          DESTINATION "${QUILLFERN_VST3_INSTALL_DIR}/${QUILLFERN_PRODUCT_NAME}.vst3" USE_SOURCE_PERMISSIONS)
endif()
if(TARGET Quillfern_LV2)
  install(DIRECTORY "$<TARGET_FILE_DIR:Quillfern_LV2>/"
          DESTINATION "${QUILLFERN_LV2_INSTALL_DIR}/${QUILLFERN_PRODUCT_NAME}.lv2" USE_SOURCE_PERMISSIONS)
endif()
if(TARGET Quillfern_Standalone)
  install(TARGETS Quillfern_Standalone RUNTIME DESTINATION "${QUILLFERN_BIN_INSTALL_DIR}")
endif()
if(TARGET quillfern-render)
  install(TARGETS quillfern-render RUNTIME DESTINATION "${QUILLFERN_BIN_INSTALL_DIR}")
endif()
