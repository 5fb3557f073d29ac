# Arbitrary datagrams into the relay's processDatagram: with an even first
# byte the rest is the outer datagram as it stands, with an odd one it is the
# inner plaintext, sealed with a known session's key under its hash.
tolvar_fuzzer(fuzz_udp_datagram_processor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_udp_datagram_processor.cpp
  DEPENDS tolvar::udp_datagram_processor tolvar::client_server_protocol tolvar::vudov_network Qt5::Network Qt5::Test)
# The sealing of the tests' UDP client.
target_include_directories(fuzz_udp_datagram_processor PRIVATE
  ${CMAKE_SOURCE_DIR}/tolvar_server/udp_datagram_processor/tests)
