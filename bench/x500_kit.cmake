tolvar_benchmark(bench_x500_kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_x500_kit.cpp
  DEPENDS tolvar::ldap tolvar::asn1 Qt5::Network)
