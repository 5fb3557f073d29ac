tolvar_fuzzer(fuzz_text_message_blobs SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_text_message_blobs.cpp
  DEPENDS tolvar::persistent_data_entities)
