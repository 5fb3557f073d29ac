# Arbitrary datagrams into the relay's processDatagram: with an even first
# byte the rest is the outer datagram as it stands, with an odd one it is the
# inner plaintext, sealed with a known session's key under its hash.
tolvar_fuzzer(fuzz_udp_datagram_processor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_udp_datagram_processor.cpp
  # The sealing of the tests' UDP client.
  DEPENDS tolvar::udp_datagram_processor tolvar::udp_testing tolvar::client_server_protocol tolvar::vudov_network
          Qt5::Network Qt5::Test)
