tolvar_benchmark(bench_tolvar_server_gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tolvar_server_gui.cpp
  DEPENDS tolvar::tolvar_server_gui tolvar::vudov_gui Qt5::Widgets)
