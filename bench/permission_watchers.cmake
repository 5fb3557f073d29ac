tolvar_benchmark(bench_permission_watchers SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_permission_watchers.cpp
  DEPENDS tolvar::permission_watchers tolvar::engine tolvar::storage tolvar::persistent_data_entities Qt5::Core)
