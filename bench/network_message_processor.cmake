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

# SVC frames relayed from 10 senders to 20 watchers through the processor,
# beside a plain Qt server forwarding the same frames' bytes.
tolvar_benchmark(bench_svc_relay
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_svc_relay.cpp
  DEPENDS tolvar::network_message_processor tolvar::tolvar_server_core tolvar::loopback_protocol_client
          tolvar::client_server_protocol tolvar::engine tolvar::storage tolvar::persistent_data_entities
          tolvar::vudov_core Qt5::Network)

# The import of 1,000 users on the global pool beside one thread, with the
# main thread's longest stall; the user search beside UserList::search.
tolvar_benchmark(bench_user_account_handlers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_user_account_handlers.cpp
  DEPENDS tolvar::network_message_processor tolvar::tolvar_server_core tolvar::client_server_protocol
          tolvar::engine tolvar::storage tolvar::persistent_data_entities tolvar::vudov_core Qt5::Core)

# Logins over loopback TLS to the server in a child process: one client in
# sequence beside 50 at once, legacy users' first logins, and the main
# thread's longest stall beside one password verification.
tolvar_benchmark(bench_network_message_processor_login
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_network_message_processor_login.cpp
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
