# Whether a build of some targets from nothing (a fresh clone's) writes
# everything the host loads by default:
#   cmake -DSCRIPT=<script> | -DTARGETS=<target>|<target>...
#         -DBUILD_DIR=<build folder> -DNINJA=<ninja> -DFILES=<file>|<file>...
#         -P hostlibraries.cmake
#
# A script's targets are the words after "--target" on its "cmake --build"
# line. Ninja lists every command that builds the targets from nothing; each
# file (zyrhost and the libraries, absolute paths in the build folder) must
# be the output ("-o") of one of them. The files no command writes are
# printed with what was built on one line, and the check fails.
foreach(required BUILD_DIR NINJA FILES)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "hostlibraries.cmake needs -D${required}=...")
  endif()
endforeach()

if(DEFINED SCRIPT)
  file(STRINGS "${SCRIPT}" build_lines REGEX "cmake --build .*--target ")
  list(LENGTH build_lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${SCRIPT}: ${count} \"cmake --build ... --target\" lines, one expected")
  endif()
  string(REGEX REPLACE ".*--target +" "" targets "${build_lines}")
  separate_arguments(targets UNIX_COMMAND "${targets}")
  set(builder "${SCRIPT}")
elseif(DEFINED TARGETS)
  string(REPLACE "|" ";" targets "${TARGETS}")
  set(builder "${TARGETS}")
else()
  message(FATAL_ERROR "hostlibraries.cmake needs -DSCRIPT=... or -DTARGETS=...")
endif()

execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -t commands ${targets}
  RESULT_VARIABLE status OUTPUT_VARIABLE commands ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${builder}: ninja cannot list the commands of ${targets}: ${errors}")
endif()
string(REPLACE "\n" " \n" commands "${commands}")

string(REPLACE "|" ";" files "${FILES}")
set(missing)
foreach(file IN LISTS files)
  file(RELATIVE_PATH relative "${BUILD_DIR}" "${file}")
  string(FIND "${commands}" " -o ${relative} " at)
  if(at EQUAL -1)
    list(APPEND missing "${relative}")
  endif()
endforeach()
if(missing)
  # One unwrapped line (an error message is wrapped), then the failure.
  string(REPLACE ";" " " targets "${targets}")
  string(REPLACE ";" ", " missing "${missing}")
  if(DEFINED SCRIPT)
    set(built "${SCRIPT} builds ${targets}: a fresh build of them")
  else()
    set(built "A fresh build of ${targets}")
  endif()
  message(NOTICE "${built} lacks ${missing}, which the host loads")
  message(FATAL_ERROR "the build holds less than the host loads")
endif()
