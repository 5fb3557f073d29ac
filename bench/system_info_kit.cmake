tolvar_benchmark(bench_system_info_kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_system_info_kit.cpp DEPENDS tolvar::system_info_kit)
