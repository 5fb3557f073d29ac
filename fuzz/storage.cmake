# The storage cache's snapshot readers: envelope, payload and its three members.
tolvar_fuzzer(fuzz_storage_cache_snapshot SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_storage_cache_snapshot.cpp
  DEPENDS tolvar::storage Qt5::Core)
