tolvar_fuzzer(fuzz_arg_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_arg_list.cpp DEPENDS tolvar::vudov_core)
tolvar_fuzzer(fuzz_data_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_data_frame.cpp DEPENDS tolvar::vudov_core)
