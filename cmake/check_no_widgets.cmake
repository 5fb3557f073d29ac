# cmake -DPROGRAM=<file> -P check_no_widgets.cmake
# Fails when the program's dynamic section needs libQt5Widgets.
execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf -d ${PROGRAM} failed")
endif()
if(dynamic MATCHES "libQt5Widgets")
  message(FATAL_ERROR "${PROGRAM} links libQt5Widgets")
endif()
message(STATUS "${PROGRAM} does not link libQt5Widgets")
