tolvar_benchmark(bench_vudov_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_vudov_core.cpp DEPENDS vudov_core)
