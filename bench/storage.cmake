find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
tolvar_benchmark(bench_storage SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_storage.cpp
  DEPENDS tolvar::storage tolvar::persistent_data_entities SQLite::SQLite3 OpenSSL::Crypto Qt5::Core Qt5::Sql)
