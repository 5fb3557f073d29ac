tolvar_benchmark(bench_http_server_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_http_server_core.cpp
  DEPENDS tolvar::http_server_core Qt5::Network)
target_include_directories(bench_http_server_core PRIVATE
  ${CMAKE_SOURCE_DIR}/devkit/web_server_kit/http_server_core/tests)
