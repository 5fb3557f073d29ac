tolvar_benchmark(bench_network_message_processor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_network_message_processor.cpp
  DEPENDS tolvar::network_message_processor tolvar::permission_watchers tolvar::client_server_protocol
          tolvar::engine tolvar::storage tolvar::persistent_data_entities Qt5::Core)
