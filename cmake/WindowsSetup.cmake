# What a Windows user downloads: the setup program (NSIS, from Debian's nsis
# package) and a plain zip of the modules with a note on where each goes.
find_program(QUILLFERN_MAKENSIS makensis REQUIRED)
set(QUILLFERN_SETUP "${CMAKE_BINARY_DIR}/${QUILLFERN_PRODUCT_NAME}-${QUILLFERN_VERSION}-win64-setup.exe")
set(QUILLFERN_ZIP "${CMAKE_BINARY_DIR}/${QUILLFERN_PRODUCT_NAME}-${QUILLFERN_VERSION}-win64.zip")
set(_quillfern_nsi "${PROJECT_SOURCE_DIR}/Builds/windows/Quillfern.nsi")
# The note, with Windows line ends as Notepad wants them (kept in the template).
set(_quillfern_readme "${CMAKE_BINARY_DIR}/ReadMe.txt")
configure_file("${PROJECT_SOURCE_DIR}/Builds/windows/ReadMe.txt.in" "${_quillfern_readme}" @ONLY NEWLINE_STYLE CRLF)

add_custom_command(OUTPUT "${QUILLFERN_SETUP}"
  COMMAND "${QUILLFERN_MAKENSIS}" -V2 -NOCD
          "-DVERSION=${QUILLFERN_VERSION}" "-DMANUFACTURER=${QUILLFERN_MANUFACTURER}"
          "-DVST2_MODULE=$<TARGET_FILE:Quillfern_VST>" "-DVST3_MODULE=$<TARGET_FILE:Quillfern_VST3>"
          "-DCLAP_MODULE=$<TARGET_FILE:Quillfern_CLAP>"
          "-DLICENSE_FILE=${PROJECT_SOURCE_DIR}/LICENSE" "-DOUTFILE=${QUILLFERN_SETUP}" "${_quillfern_nsi}"
  DEPENDS Quillfern_VST Quillfern_VST3 Quillfern_CLAP "${_quillfern_nsi}" "${PROJECT_SOURCE_DIR}/LICENSE"
  COMMENT "Setup program ${QUILLFERN_SETUP}"
  VERBATIM)

# The zip holds Quillfern.dll, the Quillfern.vst3 bundle, Quillfern.clap and the note, at its top.
set(_quillfern_zip_dir "${CMAKE_BINARY_DIR}/zip/${QUILLFERN_PRODUCT_NAME}-${QUILLFERN_VERSION}-win64")
add_custom_command(OUTPUT "${QUILLFERN_ZIP}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${CMAKE_BINARY_DIR}/zip"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${_quillfern_zip_dir}/Quillfern.vst3/Contents/x86_64-win"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:Quillfern_VST>" "${_quillfern_zip_dir}/Quillfern.dll"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:Quillfern_VST3>" "${_quillfern_zip_dir}/Quillfern.vst3/Contents/x86_64-win/Quillfern.vst3"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:Quillfern_CLAP>" "${_quillfern_zip_dir}/Quillfern.clap"
  COMMAND "${CMAKE_COMMAND}" -E copy "${_quillfern_readme}" "${_quillfern_zip_dir}/ReadMe.txt"
  COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/LICENSE" "${_quillfern_zip_dir}/LICENSE.txt"
  COMMAND "${CMAKE_COMMAND}" -E rm -f "${QUILLFERN_ZIP}"
  COMMAND "${CMAKE_COMMAND}" -E chdir "${CMAKE_BINARY_DIR}/zip"
          "${CMAKE_COMMAND}" -E tar cf "${QUILLFERN_ZIP}" --format=zip "${QUILLFERN_PRODUCT_NAME}-${QUILLFERN_VERSION}-win64"
  DEPENDS Quillfern_VST Quillfern_VST3 Quillfern_CLAP "${_quillfern_readme}"
  COMMENT "Zip ${QUILLFERN_ZIP}"
  VERBATIM)

add_custom_target(QuillfernWindowsDownloads ALL DEPENDS "${QUILLFERN_SETUP}" "${QUILLFERN_ZIP}")
