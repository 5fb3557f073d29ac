tolvar_benchmark(bench_persistent_data_entities SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_persistent_data_entities.cpp
  DEPENDS tolvar::persistent_data_entities OpenSSL::Crypto)
