# Client pictures through the thumbnail maker: size check, decode, scale, encode.
tolvar_fuzzer(fuzz_user_thumbnail SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_user_thumbnail.cpp
  DEPENDS tolvar::engine Qt5::Gui)
