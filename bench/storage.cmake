find_package(SQLite3 REQUIRED)
tolvar_benchmark(bench_storage SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_storage.cpp
  DEPENDS tolvar::storage tolvar::persistent_data_entities SQLite::SQLite3 Qt5::Core Qt5::Sql)
