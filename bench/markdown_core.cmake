tolvar_benchmark(bench_markdown_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_markdown_core.cpp DEPENDS tolvar::markdown_core)
