# Runs a replay program with a temporary folder of its own and fails when anything is left in it.
# cmake -DPROGRAM=... -DINPUTS=a;b -DTEMP=... -P LeavesNoFiles.cmake
file(REMOVE_RECURSE "${TEMP}")
file(MAKE_DIRECTORY "${TEMP}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${TEMP} ${PROGRAM} ${INPUTS}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${status}")
endif()
file(GLOB left "${TEMP}/*")
file(REMOVE_RECURSE "${TEMP}")
if(left)
  message(FATAL_ERROR "left behind in the temporary folder: ${left}")
endif()
