find_package(SQLite3 REQUIRED)
tolvar_benchmark(bench_tolvar_server_app SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tolvar_server_app.cpp
  DEPENDS tolvar::tolvar_server_app_lib tolvar::engine tolvar::storage tolvar::persistent_data_entities tolvar::vudov_core
  Qt5::Core Qt5::Sql)
# The schema-8 file is built by the tests' fixture.
target_include_directories(bench_tolvar_server_app PRIVATE ${CMAKE_SOURCE_DIR}/tolvar_server/tolvar_server_app/tests)
