# Requests and multipart bodies cut into arrivals must read as they do whole.
set(http_fuzz_support ${CMAKE_SOURCE_DIR}/devkit/web_server_kit/http_server_core/tests)
tolvar_fuzzer(fuzz_http_request SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_http_request.cpp
  DEPENDS tolvar::http_server_core)
target_include_directories(fuzz_http_request PRIVATE ${http_fuzz_support})
tolvar_fuzzer(fuzz_http_multipart SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_http_multipart.cpp
  DEPENDS tolvar::http_server_core)
target_include_directories(fuzz_http_multipart PRIVATE ${http_fuzz_support})
