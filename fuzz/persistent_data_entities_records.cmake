tolvar_fuzzer(fuzz_persistent_data_entities_records
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_persistent_data_entities_records.cpp
  DEPENDS tolvar::persistent_data_entities)
