tolvar_fuzzer(fuzz_email_kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_email_kit.cpp DEPENDS tolvar::email_kit tolvar::vudov_core)
