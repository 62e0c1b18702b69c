# Source lists are globbed per folder so that new files need no list edits.
function(zyr_glob_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The same, through every folder below each given folder.
function(zyr_glob_sources_recurse out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Registers a GoogleTest program with CTest as one entry that runs every case
# in one process: a process start per case costs more than most cases under
# the sanitizers. CTest shows gtest's own output of a failing entry, which
# names each failing case ("[  FAILED  ] Suite.Case") and, when the process
# dies, the case it was running ("[ RUN      ] Suite.Case").
# zyr_add_gtest(<target> [WORKING_DIRECTORY <dir>])
function(zyr_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "WORKING_DIRECTORY" "")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
endfunction()

# Precompiles the headers every test source includes (the test framework and
# the standard library parts it pulls in) once per test program (ZYR_PCH).
# Under Clang the precompiled header records the checkout's folders, so that
# ccache reuses no test object of a Clang build from another checkout; with
# an empty cache, as on a new machine, it still saves about a sixth of the
# build.
# Builds that read a prelude first (ZYR_STRING_PRELUDE, see ZyrFlags.cmake)
# cannot carry it in a precompiled header and precompile none.
function(zyr_test_headers target)
  if(ZYR_PCH AND NOT ZYR_STRING_PRELUDE)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
endfunction()
