# cmake -DGENERATOR=<exe> -DOUTPUT=<file> -DCOMMITTED=<file> -P CompareWithCommitted.cmake
# Runs the generator into OUTPUT and fails unless OUTPUT equals COMMITTED byte for byte.
execute_process(COMMAND "${GENERATOR}" "${OUTPUT}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${COMMITTED}" RESULT_VARIABLE different)
if(different)
    message(FATAL_ERROR "${COMMITTED} is not what the generator writes now (see ${OUTPUT}); "
                        "regenerate it with the command in its first lines")
endif()
