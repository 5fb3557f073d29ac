tolvar_benchmark(bench_network_message_processor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_network_message_processor.cpp
  DEPENDS tolvar::network_message_processor tolvar::permission_watchers tolvar::client_server_protocol
          tolvar::engine tolvar::storage tolvar::persistent_data_entities Qt5::Core)

# Ping round trips through the dispatch beside a bare slot, and the dispatch
# time per type of the session messages.
tolvar_benchmark(bench_network_message_processor_dispatch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_network_message_processor_dispatch.cpp
  DEPENDS tolvar::network_message_processor tolvar::tolvar_server_core tolvar::loopback_protocol_client
          tolvar::client_server_protocol tolvar::engine tolvar::storage tolvar::persistent_data_entities
          tolvar::vudov_core Qt5::Network)

# The synchronisation requests that compute on the global pool: main-thread
# time against pool time, and the main thread's stall under eight at once.
tolvar_benchmark(bench_data_sync_handlers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_data_sync_handlers.cpp
  DEPENDS tolvar::network_message_processor tolvar::tolvar_server_core tolvar::loopback_protocol_client
          tolvar::client_server_protocol tolvar::engine tolvar::storage tolvar::persistent_data_entities
          tolvar::vudov_core Qt5::Network Qt5::Sql)
