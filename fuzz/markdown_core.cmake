tolvar_fuzzer(fuzz_markdown_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_markdown_core.cpp DEPENDS tolvar::markdown_core)
