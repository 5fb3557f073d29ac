tolvar_benchmark(bench_http_server_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_http_server_core.cpp
  DEPENDS tolvar::http_server_core Qt5::Network)
target_include_directories(bench_http_server_core PRIVATE
  ${CMAKE_SOURCE_DIR}/devkit/web_server_kit/http_server_core/tests)
tolvar_benchmark(bench_http_server_serving SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_http_server_serving.cpp
  DEPENDS tolvar::http_server_core tolvar::vudov_network tolvar::vudov_core tolvar::test_support tolvar::system_info_kit Qt5::Network)
