# Arbitrary bytes through the message factory: type, ArgList and every message
# class that the factory builds (new classes join through the type registry).
tolvar_fuzzer(fuzz_client_server_protocol
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_client_server_protocol.cpp
  DEPENDS tolvar::client_server_protocol)

# The entity list readers, chosen by the first byte, and their re-encoding.
tolvar_fuzzer(fuzz_client_server_protocol_serializers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_client_server_protocol_serializers.cpp
  DEPENDS tolvar::client_server_protocol tolvar::persistent_data_entities)

# The record readers (video frame, health sample, session list, import list),
# chosen by the first byte, and their re-encoding.
tolvar_fuzzer(fuzz_record_serializers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_record_serializers.cpp
  DEPENDS tolvar::client_server_protocol tolvar::persistent_data_entities)

# The collection readers of NetworkMessageUtil, chosen by the first byte, and
# their re-encoding.
tolvar_fuzzer(fuzz_network_message_util
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_network_message_util.cpp
  DEPENDS tolvar::client_server_protocol tolvar::persistent_data_entities)
