tolvar_fuzzer(fuzz_entity_property_blobs SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_entity_property_blobs.cpp
  DEPENDS tolvar::persistent_data_entities)
