tolvar_benchmark(bench_vudov_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_vudov_core.cpp DEPENDS tolvar::vudov_core)
tolvar_benchmark(bench_file_hash_calculator SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_file_hash_calculator.cpp DEPENDS tolvar::vudov_core)
tolvar_benchmark(bench_green_timer SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_green_timer.cpp DEPENDS tolvar::vudov_core)
