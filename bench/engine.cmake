tolvar_benchmark(bench_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_engine.cpp
  DEPENDS tolvar::engine tolvar::storage tolvar::persistent_data_entities Qt5::Core)
