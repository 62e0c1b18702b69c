# Compiler and linker flags of every build. The presets (CMakePresets.json)
# choose the compiler, the build type and the options below; no other file
# sets warning, sanitizer, debug-information or linker flags.

option(ZYR_WERROR "Treat compiler warnings as errors" ON)
set(ZYR_LINKER "lld" CACHE STRING
    "Linker the compiler drives (-fuse-ld=): lld, mold, gold or bfd; empty for the compiler's default")
option(ZYR_PCH "Precompile the test framework's headers for the test programs" ON)

# Movement and weapon code compiled into both game libraries must compute the
# same floats: no fast-math, no fused multiply-add contraction, no -march.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Standard send proxies are recognised by address: keep identical functions apart.
  add_compile_options(-fno-ipa-icf)
endif()
if(ZYR_WERROR)
  add_compile_options(-Werror)
endif()

# GCC 12 reports false -Wrestrict, -Wstringop-overflow and -Warray-bounds
# warnings inside std::string once its optimiser has inlined it (gcc12_string.h
# says more). In those builds every C++ compilation reads <string> first
# through that header, with the three warnings off for the standard library's
# code alone. GCC 12 drops such warning settings from a precompiled header, so
# these builds precompile no headers (zyr_test_headers).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13 AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(ZYR_STRING_PRELUDE ${CMAKE_CURRENT_LIST_DIR}/gcc12_string.h)
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${ZYR_STRING_PRELUDE}>")
endif()

# GCC's "undefined" leaves out float-to-int conversions out of range: asked
# for by name, and fatal like the rest.
if(ZYR_SANITIZE OR ZYR_FUZZ)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(ZYR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZYR_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The sanitizer build keeps line tables only (-g1): its reports still name
# the function, file and line of every frame, while the objects carry no
# types or variables, which full debug information (-g) spends most of its
# compile and link time on. It is optimised lightly (-O1), as the sanitizers
# are meant to be run: unoptimised, every small accessor stays a call with
# its own checks, and the whole-host runs of the tests take several times
# longer; -O1 keeps frames, assertions and every check, and its objects are
# smaller to link.
# GCC's warnings that follow values through the optimised code misfire on
# the sanitizers' instrumentation (GCC's manual advises against -Werror with
# sanitizers for this reason); the release build checks them on the plain
# optimised code.
if(ZYR_SANITIZE)
  add_compile_options($<$<CONFIG:Debug>:-g1> $<$<CONFIG:Debug>:-O1>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized -Wno-restrict -Wno-format-truncation -Wno-format-overflow
                        -Wno-stringop-overflow -Wno-stringop-overread -Wno-stringop-truncation -Wno-array-bounds)
  endif()
endif()

if(ZYR_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${ZYR_LINKER}" ZYR_HAVE_LINKER_${ZYR_LINKER})
  if(ZYR_HAVE_LINKER_${ZYR_LINKER})
    add_link_options(-fuse-ld=${ZYR_LINKER})
  else()
    message(WARNING "linker ${ZYR_LINKER} not usable: linking with the compiler's default")
  endif()
endif()

# The test programs' and fuzz replayers' own sources (the harness, not the
# game's code they run) are compiled unoptimised in every build. Their
# gtest-heavy sources are most of each CI leg's compile time: at the game's
# level (-O1 with the sanitizers, -O2/-O3 without) two thirds of it, and at
# -O1 in the optimised builds still three times what -O0 takes; the time the
# tests run goes to the game's code, which keeps its level.
# In the sanitizer build the harness's own sources are checked by the
# address sanitizer like the code under test (their stack, globals and heap
# accesses), but not by the undefined-behaviour sanitizer, which checks the
# code under test alone: its checks in the assertions' expansions, most of
# the harness's code, took the harness's compile from 16 to 27 CPU-minutes,
# where the address sanitizer's took none measurable (GCC 12, -O0, no cache).
function(zyr_harness_optimisation target)
  target_compile_options(${target} PRIVATE -O0)
  if(ZYR_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined,float-cast-overflow)
  endif()
endfunction()
