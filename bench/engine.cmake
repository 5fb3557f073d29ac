tolvar_benchmark(bench_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_engine.cpp
  DEPENDS tolvar::engine tolvar::storage tolvar::persistent_data_entities Qt5::Core)
tolvar_benchmark(bench_user_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_user_engine.cpp
  # The test pictures, shared with the engine tests.
  DEPENDS tolvar::engine tolvar::storage tolvar::persistent_data_entities tolvar::engine_testing Qt5::Core Qt5::Gui
          Qt5::Sql)
