# Runs the generator into a scratch folder and compares each picture it writes
# with the committed one, and the other way round, so that no committed
# picture is left over from an earlier layout. Arguments: GENERATOR,
# RESOURCES, SCRATCH.
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${GENERATOR}" "${SCRATCH}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${status}")
endif()
file(GLOB written RELATIVE "${SCRATCH}" "${SCRATCH}/*.png")
file(GLOB committed RELATIVE "${RESOURCES}" "${RESOURCES}/*.png")
list(SORT written)
list(SORT committed)
if(NOT written STREQUAL committed)
  message(FATAL_ERROR "the generator writes ${written}\nbut Resources holds ${committed}: run quillfern-artwork Resources")
endif()
list(LENGTH written count)
if(count LESS 8)
  message(FATAL_ERROR "the generator wrote only ${written}")
endif()
foreach(picture IN LISTS written)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRATCH}/${picture}" "${RESOURCES}/${picture}"
                  RESULT_VARIABLE different)
  if(NOT different EQUAL 0)
    message(FATAL_ERROR "${picture} differs from the committed picture: run quillfern-artwork Resources")
  endif()
endforeach()
message(STATUS "${count} pictures redrawn byte for byte")
