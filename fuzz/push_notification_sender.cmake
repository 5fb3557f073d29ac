tolvar_fuzzer(fuzz_push_notification_sender SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_push_notification_sender.cpp
  DEPENDS tolvar::push_notification_sender)
