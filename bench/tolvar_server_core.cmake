# The UDP relay's benchmarks (bench_tolvar_server_core_udp.cpp) share its
# child-process frame.
tolvar_benchmark(bench_tolvar_server_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tolvar_server_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_tolvar_server_core_udp.cpp
  DEPENDS tolvar::tolvar_server_core tolvar::loopback_protocol_client tolvar::client_server_protocol
          tolvar::engine tolvar::storage tolvar::persistent_data_entities tolvar::vudov_core
          tolvar::udp_datagram_processor tolvar::vudov_network Qt5::Network)

# The directory synchronisation against a real slapd, beside the search alone
# and the same users created straight through the engine.
tolvar_benchmark(bench_directory_sync SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_directory_sync.cpp
  DEPENDS tolvar::tolvar_server_core tolvar::test_support tolvar::engine tolvar::storage tolvar::ldap Qt5::Core)

# A write through the engine plus its response, held until the COMMIT
# returned, beside the same pool sending at once.
tolvar_benchmark(bench_durable_sends SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_durable_sends.cpp
  DEPENDS tolvar::tolvar_server_core tolvar::loopback_protocol_client tolvar::client_server_protocol
          tolvar::engine tolvar::storage tolvar::persistent_data_entities Qt5::Network)

# Preloaded into the server children of bench_tolvar_server_core to count
# their heap allocations; no library of the tree links it.
add_library(bench_allocation_counter SHARED ${CMAKE_CURRENT_LIST_DIR}/allocation_counter.cpp)
target_compile_options(bench_allocation_counter PRIVATE -fno-builtin)
add_dependencies(bench_tolvar_server_core bench_allocation_counter)
target_compile_definitions(bench_tolvar_server_core PRIVATE
  TOLVAR_ALLOCATION_COUNTER="$<TARGET_FILE:bench_allocation_counter>")
