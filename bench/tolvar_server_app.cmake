find_package(SQLite3 REQUIRED)
tolvar_benchmark(bench_tolvar_server_app SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tolvar_server_app.cpp
  DEPENDS tolvar::tolvar_server_app_lib tolvar::engine tolvar::storage tolvar::persistent_data_entities tolvar::vudov_core
  Qt5::Core Qt5::Sql)
# The schema-8 file is built by the tests' fixture.
target_include_directories(bench_tolvar_server_app PRIVATE ${CMAKE_SOURCE_DIR}/tolvar_server/tolvar_server_app/tests)

# The server program in a child process: connections set up per second, full
# and resumed, beside a bare Qt TLS server; logins beside the password
# derivation; pings during a login burst; paced messages beside the same
# program on tmpfs; wrk beside nginx. Its clients are OpenSSL clients.
tolvar_benchmark(bench_connection_costs SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_connection_costs.cpp
  DEPENDS tolvar::engine tolvar::storage tolvar::persistent_data_entities tolvar::client_server_protocol
          tolvar::tolvar_server_core tolvar::test_support tolvar::vudov_core Qt5::Network OpenSSL::SSL OpenSSL::Crypto)
add_dependencies(bench_connection_costs tolvar_server_app)
target_compile_definitions(bench_connection_costs PRIVATE SERVER_APP_PATH="$<TARGET_FILE:tolvar_server_app>")
