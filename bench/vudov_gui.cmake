tolvar_benchmark(bench_vudov_gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_vudov_gui.cpp DEPENDS tolvar::vudov_gui Qt5::Svg)
