# Helpers shared by every module folder.
#
# tolvar_module(NAME DEPENDS <targets...> [PRIVATE_DEPENDS ...] [EXTRA_SOURCES ...])
#   One static library, alias tolvar::NAME, from the .cpp/.h/.qrc/.ui files of
#   the calling folder and its impl/ subfolder. Headers are included as
#   "<folder>/<file>.h"; the include root shows only this module's folder.
#   DEPENDS names targets (tolvar::x, Qt5::X, ...), never bare names.
#
# tolvar_module_tests(NAME [GUI] DEPENDS <targets...> [VARIANT_CLASSES <classes...>]
#                     [X_CLASSES <classes...>])
#   One Qt Test executable from the calling folder's tests/ subfolder; every
#   test class in it registers itself with TOLVAR_TEST_CLASS(Class) at the
#   start of a line and becomes its own CTest entry NAME.Class.
#   GUI: the main creates a QApplication (offscreen, 96 DPI) instead of a
#   QCoreApplication. VARIANT_CLASSES run once more at 120 and 144 DPI and at
#   device pixel ratios 1.5 and 2, as NAME.Class.dpi120 and so on.
#   X_CLASSES run once more in an X session of their own (Xvfb, the xcb
#   platform, devkit/test_support/run_in_x_session.sh), at ratio 1 and 1.5,
#   as NAME.Class.x11 and NAME.Class.x11.ratio150.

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

# Every entry of DEPENDS names a target, never a bare library name: an
# aliased name ("tolvar::storage", "Qt5::Core") that does not exist stops the
# generation, where a bare misspelt name would silently become "-lname".
function(tolvar_check_dependencies owner)
  foreach(dep ${ARGN})
    if(NOT dep MATCHES "::" AND NOT dep MATCHES "^\\$<")
      message(FATAL_ERROR "${owner}: dependency '${dep}' is not a target alias; write tolvar::${dep} (or Qt5::..., OpenSSL::...)")
    endif()
  endforeach()
endfunction()

# Qt headers most sources include, compiled once per target.
set(TOLVAR_PRECOMPILED_HEADERS <QtCore/QByteArray> <QtCore/QString> <QtCore/QList> <QtCore/QVector>
  <QtCore/QMap> <QtCore/QHash> <QtCore/QObject> <QtCore/QDebug> <QtCore/QDateTime>)

function(tolvar_precompile target)
  if(TOLVAR_PCH)
    target_precompile_headers(${target} PRIVATE ${TOLVAR_PRECOMPILED_HEADERS})
  endif()
endfunction()

function(tolvar_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS;EXTRA_SOURCES" ${ARGN})
  tolvar_check_dependencies(${name} ${ARG_DEPENDS} ${ARG_PRIVATE_DEPENDS})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
    ${CMAKE_CURRENT_SOURCE_DIR}/impl/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/impl/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/impl/*.qrc ${CMAKE_CURRENT_SOURCE_DIR}/impl/*.ui)
  add_library(${name} STATIC ${sources} ${ARG_EXTRA_SOURCES})
  add_library(tolvar::${name} ALIAS ${name})
  # The include root holds this module alone (a link to its folder), so a
  # header of a module that is not a dependency does not compile.
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${CMAKE_BINARY_DIR}/module_include/${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  tolvar_precompile(${name})
  tolvar_autogen_follows_sources(${name} "${sources}")
endfunction()

# One CTest entry per test class, so that ctest -j spreads the classes of one
# executable over the cores.
function(tolvar_module_tests name)
  cmake_parse_arguments(ARG "GUI" "" "DEPENDS;EXTRA_SOURCES;VARIANT_CLASSES;X_CLASSES" ${ARGN})
  if(TOLVAR_FUZZ)
    return()
  endif()
  tolvar_check_dependencies(${name} ${ARG_DEPENDS})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.qrc)
  add_executable(${name} ${sources} ${ARG_EXTRA_SOURCES})
  if(ARG_GUI)
    # Its main is an object of the executable, so the shared main of
    # test_support is never pulled from the library.
    target_link_libraries(${name} PRIVATE tolvar::test_support_gui)
  endif()
  target_link_libraries(${name} PRIVATE tolvar::test_support ${ARG_DEPENDS} Qt5::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  tolvar_precompile(${name})
  tolvar_autogen_follows_sources(${name} "${sources}")
  set(classes "")
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^TOLVAR_TEST_CLASS\\(")
    foreach(line ${lines})
      string(REGEX REPLACE "^TOLVAR_TEST_CLASS\\(([A-Za-z0-9_]+)\\).*" "\\1" class "${line}")
      list(APPEND classes ${class})
    endforeach()
  endforeach()
  if(NOT classes)
    message(FATAL_ERROR "${name}: no TOLVAR_TEST_CLASS in ${CMAKE_CURRENT_SOURCE_DIR}/tests")
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;TOLVAR_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
  foreach(class ${classes})
    add_test(NAME ${name}.${class} COMMAND ${name} -class ${class})
    set_tests_properties(${name}.${class} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 600)
  endforeach()
  foreach(class ${ARG_VARIANT_CLASSES})
    if(NOT class IN_LIST classes)
      message(FATAL_ERROR "${name}: VARIANT_CLASSES names ${class}, which has no TOLVAR_TEST_CLASS")
    endif()
    foreach(variant "dpi120;QT_FONT_DPI=120" "dpi144;QT_FONT_DPI=144"
                    "ratio150;QT_SCALE_FACTOR=1.5" "ratio200;QT_SCALE_FACTOR=2")
      list(GET variant 0 suffix)
      list(GET variant 1 setting)
      add_test(NAME ${name}.${class}.${suffix} COMMAND ${name} -class ${class})
      set_tests_properties(${name}.${class}.${suffix} PROPERTIES
        ENVIRONMENT "${environment};${setting}" TIMEOUT 600)
    endforeach()
  endforeach()
  set(runner ${CMAKE_SOURCE_DIR}/devkit/test_support/run_in_x_session.sh)
  foreach(class ${ARG_X_CLASSES})
    if(NOT class IN_LIST classes)
      message(FATAL_ERROR "${name}: X_CLASSES names ${class}, which has no TOLVAR_TEST_CLASS")
    endif()
    foreach(variant "x11;QT_SCALE_FACTOR=1" "x11.ratio150;QT_SCALE_FACTOR=1.5")
      list(GET variant 0 suffix)
      list(GET variant 1 setting)
      add_test(NAME ${name}.${class}.${suffix} COMMAND ${runner} $<TARGET_FILE:${name}> -class ${class})
      set_tests_properties(${name}.${class}.${suffix} PROPERTIES
        ENVIRONMENT "TOLVAR_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};${setting}" TIMEOUT 600)
    endforeach()
  endforeach()
endfunction()

# tolvar_benchmark(NAME SOURCES <files...> DEPENDS <targets...>)
function(tolvar_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  tolvar_check_dependencies(${name} ${ARG_DEPENDS})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY TOLVAR_BENCHMARKS ${name})
endfunction()

# tolvar_fuzzer(NAME SOURCES <files...> DEPENDS <targets...>)
#   Seeds live in fuzz/corpus/NAME/.
function(tolvar_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  tolvar_check_dependencies(${name} ${ARG_DEPENDS})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY TOLVAR_FUZZERS ${name})
endfunction()

# tolvar_check_test_reach(<module folders...>)
#   After every module is added: no target of one module takes a source from,
#   or adds to its include path, another module's tests/ folder. A fixture
#   that other modules' tests need is a <name>_testing library they link.
function(tolvar_check_test_reach)
  set(modules ${ARGN})
  foreach(module ${modules})
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${module} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(paths ${target} INCLUDE_DIRECTORIES)
      get_target_property(sources ${target} SOURCES)
      foreach(path ${paths} ${sources})
        if(NOT IS_ABSOLUTE "${path}")
          continue()
        endif()
        foreach(owner ${modules})
          string(FIND "${path}/" "${CMAKE_SOURCE_DIR}/${owner}/tests/" in_tests)
          string(FIND "${CMAKE_SOURCE_DIR}/${module}/" "${CMAKE_SOURCE_DIR}/${owner}/" inside_owner)
          if(in_tests EQUAL 0 AND NOT inside_owner EQUAL 0)
            message(FATAL_ERROR "${target} (${module}) reaches into ${owner}/tests: ${path}\n"
              "Move the fixture into a ${owner}'s <name>_testing library and link its tolvar:: alias.")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endfunction()
