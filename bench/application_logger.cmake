tolvar_benchmark(bench_application_logger SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_application_logger.cpp
  DEPENDS tolvar::application_logger)
