# cmake -DSOURCE_DIR=<tree> -DMODULES_FILE=<file> -DALLOWED=<file> -P check_module_includes.cmake
#
# Fails on an #include of another module's impl/ or tests/ folder: a header
# "<module>/.../impl/x.h" or "<module>/.../tests/x.h" included by a file that
# lies outside that module's folder. Test fixtures that other modules need
# live in a <name>_testing library of their own. The includes that remain
# until their structural fix stand in ALLOWED, one a line:
#   <including file> <included header> # <why it stays for now>
# An allowed line that no longer matches any include fails too, so the list
# shrinks with the tree. MODULES_FILE lists the module folders, one a line.
# The benchmarks (bench/) and fuzz targets (fuzz/) are not scanned: each is a
# module's own part (bench/<module>.cmake, fuzz/<module>.cmake) that measures
# or feeds that module's internals on purpose.

cmake_minimum_required(VERSION 3.25)

foreach(variable SOURCE_DIR MODULES_FILE ALLOWED)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_module_includes: ${variable} is not set")
  endif()
endforeach()

file(STRINGS ${MODULES_FILE} MODULES)

# The module whose include name (its folder's name) a header path starts with.
set(names "")
foreach(folder ${MODULES})
  get_filename_component(name ${folder} NAME)
  list(APPEND names ${name})
  set(folder_of_${name} ${folder})
endforeach()

set(allowed "")
file(STRINGS ${ALLOWED} allowed_lines)
foreach(line ${allowed_lines})
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^([^ \t#]+)[ \t]+([^ \t#]+)[ \t]+#[ \t]*[^ \t]")
    message(FATAL_ERROR "${ALLOWED}: '${line}' is not '<file> <header> # <reason>'")
  endif()
  list(APPEND allowed "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/devkit/*.cpp ${SOURCE_DIR}/devkit/*.h
  ${SOURCE_DIR}/prefab/*.cpp ${SOURCE_DIR}/prefab/*.h
  ${SOURCE_DIR}/tolvar_core/*.cpp ${SOURCE_DIR}/tolvar_core/*.h
  ${SOURCE_DIR}/tolvar_server/*.cpp ${SOURCE_DIR}/tolvar_server/*.h
  ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h)

set(violations "")
set(used_allowed "")
foreach(source ${sources})
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(include ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" header "${include}")
    if(NOT header MATCHES "^([^/]+)/(.+/)?(impl|tests)/")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    if(NOT name IN_LIST names)
      continue()
    endif()
    set(folder ${folder_of_${name}})
    string(FIND "${source}" "${folder}/" position)
    if(position EQUAL 0)
      continue()
    endif()
    if("${source} ${header}" IN_LIST allowed)
      list(APPEND used_allowed "${source} ${header}")
      continue()
    endif()
    list(APPEND violations "${source}: #include \"${header}\" reaches into ${folder} from outside")
  endforeach()
endforeach()

foreach(entry ${allowed})
  if(NOT entry IN_LIST used_allowed)
    list(APPEND violations "${ALLOWED}: '${entry}' allows an include that no longer exists (remove the line)")
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "${text}\nA module's impl/ and tests/ folders are its own: include its public headers, or link its <name>_testing library.")
endif()
list(LENGTH used_allowed count)
message(STATUS "no include reaches into another module's impl/ or tests/ folder (${count} allowed)")
