# Against the plain instance of the SMTP test servers (aiosmtpd).
tolvar_benchmark(bench_email_kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_email_kit.cpp
  DEPENDS tolvar::email_kit tolvar::test_support Qt5::Core Qt5::Network)
