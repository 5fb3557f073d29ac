tolvar_benchmark(bench_client_server_protocol
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_client_server_protocol.cpp
  DEPENDS tolvar::client_server_protocol tolvar::persistent_data_entities tolvar::vudov_core)
