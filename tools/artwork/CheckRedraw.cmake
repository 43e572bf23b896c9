# Runs the generator into a scratch folder and compares each picture it writes
# with the committed one. Arguments: GENERATOR, RESOURCES, SCRATCH.
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${GENERATOR}" "${SCRATCH}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${status}")
endif()
foreach(picture background.png depthKnob.png snapKnob.png bypassBtnOn.png
                background2x.png depthKnob2x.png snapKnob2x.png bypassBtnOn2x.png)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRATCH}/${picture}" "${RESOURCES}/${picture}"
                  RESULT_VARIABLE different)
  if(NOT different EQUAL 0)
    message(FATAL_ERROR "${picture} differs from the committed picture: run quillfern-artwork Resources")
  endif()
endforeach()
