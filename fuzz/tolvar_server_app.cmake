tolvar_fuzzer(fuzz_v8_blob_readers SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_v8_blob_readers.cpp
  DEPENDS tolvar::tolvar_server_app_lib tolvar::persistent_data_entities)
