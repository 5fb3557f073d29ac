tolvar_benchmark(bench_push_notification_sender SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_push_notification_sender.cpp
  DEPENDS tolvar::push_notification_sender tolvar::engine tolvar::storage tolvar::persistent_data_entities tolvar::test_support Qt5::Network Qt5::Core)
