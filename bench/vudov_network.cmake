tolvar_benchmark(bench_vudov_network SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_vudov_network.cpp DEPENDS tolvar::vudov_network OpenSSL::SSL OpenSSL::Crypto Qt5::Network)
