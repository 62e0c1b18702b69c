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
# A program whose cases take long (whole runs of the host) is split with
# SHARDS <n> into n entries, <target>_<i>of<n>, each running every n-th case
# through GoogleTest's sharding, so that CTest runs them side by side and no
# entry nears the per-entry time limit.
# An entry whose output reports an entity handle resolved while an entity
# was being destroyed fails, whatever the cases say: the server prints the
# report where a destructor reads a handle, which may name an entity freed
# beside it (a case that means to show the report captures it).
# zyr_add_gtest(<target> [WORKING_DIRECTORY <dir>] [SHARDS <n>])
function(zyr_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "WORKING_DIRECTORY;SHARDS" "")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(handle_read "Access of EHANDLE/CHandle for class [^\n]* in destructor!")
  if(NOT arg_SHARDS OR arg_SHARDS LESS 2)
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
    set_tests_properties(${target} PROPERTIES FAIL_REGULAR_EXPRESSION "${handle_read}")
    return()
  endif()
  math(EXPR last "${arg_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name ${target}_${number}of${arg_SHARDS})
    add_test(NAME ${name} COMMAND ${target} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${index}"
                         FAIL_REGULAR_EXPRESSION "${handle_read}")
  endforeach()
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

# The code of a game library as object libraries, one per folder below dir
# (<prefix>_<folder>, each with the folders below it), linking the
# foundation library and the library's compilation of the shared sources.
# The list of targets goes to out.
# zyr_folder_object_libraries(<prefix> <dir> <shared sources target> <out>)
function(zyr_folder_object_libraries prefix dir shared out)
  set(libs)
  file(GLOB folders LIST_DIRECTORIES true CONFIGURE_DEPENDS ${dir}/*)
  list(SORT folders)
  foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY ${folder})
      continue()
    endif()
    zyr_glob_sources_recurse(folder_sources ${folder})
    if(NOT folder_sources)
      continue()
    endif()
    get_filename_component(folder_name ${folder} NAME)
    add_library(${prefix}_${folder_name} OBJECT ${folder_sources})
    target_link_libraries(${prefix}_${folder_name} PUBLIC tier1 ${shared})
    list(APPEND libs ${prefix}_${folder_name})
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# A game library the engine loads (server.so, client.so): exports
# CreateInterface only (the version script <mapfile>), binds its own symbols
# to itself (-Bsymbolic: never to the other game library's copies of the
# same code), keeps identical functions apart (standard proxies are
# recognised by address) and resolves every symbol at link time.
# zyr_game_library(<name> <mapfile> <sources or objects>...)
function(zyr_game_library name mapfile)
  add_library(${name} SHARED ${ARGN})
  target_link_libraries(${name} PRIVATE tier0 vstdlib)
  target_compile_options(${name} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--version-script=${mapfile})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -fno-ipa-icf)
    # GCC links the sanitizer runtimes into shared libraries; clang does not.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    LINK_DEPENDS ${mapfile})
endfunction()
