# The test-data filler's ticks over a generated folder, beside a plain loop
# of text messages on the same rooms.
tolvar_benchmark(bench_initial_data_filler SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_initial_data_filler.cpp
  DEPENDS tolvar::initial_data_filler tolvar::tolvar_server_app_lib tolvar::tolvar_server_core tolvar::engine
          tolvar::storage tolvar::persistent_data_entities Qt5::Core Qt5::Gui)
