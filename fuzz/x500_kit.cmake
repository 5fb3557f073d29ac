tolvar_fuzzer(fuzz_x500_kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_x500_kit.cpp DEPENDS tolvar::asn1 tolvar::ldap)
