# Helpers shared by every module folder.
#
# tolvar_module(NAME DEPENDS <targets...>)
#   One static library from the .cpp/.h files of the calling folder and its
#   impl/ subfolder. Its include root is the folder's parent, so headers are
#   included as "<folder>/<file>.h".
#
# tolvar_module_tests(NAME DEPENDS <targets...>)
#   One Qt Test executable from the calling folder's tests/ subfolder, run by
#   CTest. Every test class in it registers itself with TOLVAR_TEST_CLASS.

# With Ninja, the moc step only reruns when a file of its depfile changed, and
# a file that the glob has just added is not in it, so its '#include "x.moc"'
# would find nothing. When the source list changes, the moc step's timestamp
# is removed at configure time and the step runs again.
function(tolvar_autogen_follows_sources target sources)
  string(SHA1 digest "${sources}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.sources.sha1)
  set(previous "")
  if(EXISTS ${stamp})
    file(READ ${stamp} previous)
  endif()
  if(NOT previous STREQUAL digest)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${stamp} "${digest}")
  endif()
endfunction()

function(tolvar_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/impl/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/impl/*.h)
  add_library(${name} STATIC ${sources} ${ARG_EXTRA_SOURCES})
  get_filename_component(parent ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  target_include_directories(${name} PUBLIC ${parent})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  tolvar_autogen_follows_sources(${name} "${sources}")
endfunction()

function(tolvar_module_tests name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXTRA_SOURCES" ${ARGN})
  if(TOLVAR_FUZZ)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  add_executable(${name} ${sources} ${ARG_EXTRA_SOURCES})
  target_link_libraries(${name} PRIVATE test_support ${ARG_DEPENDS} Qt5::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  tolvar_autogen_follows_sources(${name} "${sources}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TOLVAR_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 600)
endfunction()

# tolvar_benchmark(NAME SOURCES <files...> DEPENDS <targets...>)
function(tolvar_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY TOLVAR_BENCHMARKS ${name})
endfunction()

# tolvar_fuzzer(NAME SOURCES <files...> DEPENDS <targets...>)
#   Seeds live in fuzz/corpus/NAME/.
function(tolvar_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY TOLVAR_FUZZERS ${name})
endfunction()
