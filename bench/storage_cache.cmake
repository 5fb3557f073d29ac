tolvar_benchmark(bench_storage_cache SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_storage_cache.cpp
  DEPENDS tolvar::storage tolvar::persistent_data_entities Qt5::Core Qt5::Sql)
tolvar_benchmark(bench_storage_cache_snapshot SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_storage_cache_snapshot.cpp
  DEPENDS tolvar::engine tolvar::storage tolvar::persistent_data_entities Qt5::Core Qt5::Sql)
