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

# Logins over loopback TLS to the server in a child process: one client in
# sequence beside 50 at once, legacy users' first logins, and the main
# thread's longest stall beside one password verification.
tolvar_benchmark(bench_network_message_processor_login
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_network_message_processor_login.cpp
  DEPENDS tolvar::network_message_processor tolvar::tolvar_server_core tolvar::loopback_protocol_client
          tolvar::client_server_protocol tolvar::engine tolvar::storage tolvar::persistent_data_entities
          tolvar::vudov_core Qt5::Network)
