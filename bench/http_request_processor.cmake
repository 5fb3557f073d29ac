# The web API processor: Bearer requests beside preflights, and the longest
# stall of the main thread while 64 Basic checks run beside one derivation.
tolvar_benchmark(bench_http_request_processor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_http_request_processor.cpp
  DEPENDS tolvar::http_request_processor tolvar::http_server_core tolvar::network_message_processor
          tolvar::tolvar_server_core tolvar::engine tolvar::storage tolvar::persistent_data_entities
          tolvar::loopback_protocol_client tolvar::test_support tolvar::server_core_testing tolvar::engine_testing
          tolvar::vudov_core Qt5::Network Qt5::Test)
target_include_directories(bench_http_request_processor PRIVATE
  ${CMAKE_SOURCE_DIR}/tolvar_server/http_request_processor/tests)
# The server program beside the minimal responder under wrk over TLS; it
# starts the program itself.
tolvar_benchmark(bench_web_api_program SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_web_api_program.cpp
  DEPENDS tolvar::engine tolvar::storage tolvar::persistent_data_entities tolvar::test_support Qt5::Network)
target_include_directories(bench_web_api_program PRIVATE ${CMAKE_SOURCE_DIR}/tolvar_server/http_request_processor/tests)
add_dependencies(bench_web_api_program tolvar_server_app)
target_compile_definitions(bench_web_api_program PRIVATE SERVER_APP_PATH="$<TARGET_FILE:tolvar_server_app>")
