# What the control server sends: the frame reader of the link, fed whole and
# in chunks, and the control message parser with its re-encoding.
tolvar_fuzzer(fuzz_tolvar_server_control
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_tolvar_server_control.cpp
  DEPENDS tolvar::tolvar_server_control tolvar::vudov_core)
