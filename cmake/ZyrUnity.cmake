# Unity batches: the sources of each target are compiled a batch at a time,
# each batch one generated file that includes up to ZYR_UNITY_BATCH of them
# in the order the target lists them. Most of a source's compile time goes
# to the headers it includes; a batch reads them once. Batches keep the order
# of the objects they replace, so static objects (console variables,
# factories, game systems) are still constructed in the same order.
#
# The generated files live in the build folder, unity/<target>/batch<n>.cpp,
# and name each source from the repository's root ("server/ai/ai_basenpc.cpp",
# found through the root's include path), so that two checkouts of the same
# code compile the same text and share their compiler cache.
#
# Sources of one batch share one translation unit. The batches are planned
# at configure time from each source's text (zyr_unity_scan); a source
# starts a new batch when
#   - a name it declares at the start of a line (a function, variable, type
#     or alias, in an anonymous namespace or static) is declared so by a
#     source already in the batch;
#   - the batch has opened a namespace (a file-level "using namespace") that
#     the source does not open itself;
#   - it includes one of two headers that cannot be read together
#     (ZYR_UNITY_APART) and a source in the batch includes the other;
#   - in the client's compilation, it reaches the client's names for the
#     shared classes ("#define CBaseEntity C_BaseEntity") through its first
#     include and the batch's sources do not, or the other way round (see
#     zyr_unity_mark_renaming_sources).
# After each source the batch file #undefs the macros the source defines,
# so that none reaches the next (a diagnostic pragma may: it only silences
# a warning). A source that defines a macro before it includes a header is
# compiled on its own: the macro may change what the header declares, for
# the sources after it too.
#
# When a clash still shows ("redefinition of ..." after "In file included
# from .../unity/<target>/batch<n>.cpp"; the batch file lists its sources):
#   - after an edit that added a file-local name, configure again (cmake
#     --preset <preset>, as scripts/test does): the batches are planned anew
#     from the sources as they are now;
#   - two headers that declare the same name (each fine on its own, never
#     read together before): add the pair to ZYR_UNITY_APART below;
#   - a name the scan cannot see (one a macro makes, or one declared after
#     other text on its line): give it a more precise name where that is a
#     clean local change; otherwise keep the source out of the batches by
#     adding it, from the repository's root, to ZYR_UNITY_OWN_SOURCES below
#     with the reason. The same for a source that needs a header read
#     after a macro of another header that the batch's sources before it
#     may have read without it (a type that names another class, as the
#     client's names for the shared classes do, is the known case above).
#     A source with a source property of its own
#     (COMPILE_DEFINITIONS, COMPILE_OPTIONS, COMPILE_FLAGS,
#     INCLUDE_DIRECTORIES) is compiled on its own too.
# A source may instead carry macros for itself alone in the source property
# ZYR_UNITY_DEFINES ("NAME=VALUE" items; the fuzz targets rename their entry
# points so): a batch defines them before the source and #undefs them after
# it, and a source compiled on its own gets them as compile definitions.
# A whole target stays out with the target property ZYR_UNITY OFF; the whole
# build with -DZYR_UNITY=OFF, as in the dev preset: every source compiled on
# its own, which checks that each includes what it uses and rebuilds least
# after an edit.
#
# Which targets: every library and program of the tree with at least
# ZYR_UNITY_MIN_SOURCES sources to batch (zyr_unity_batch_targets, called
# once at the end of the top-level CMakeLists.txt, when every source and
# source property is in place), so that new folders, files and programs are
# batched without a list to edit.

option(ZYR_UNITY "Compile the sources of large targets in batches (unity build)" ON)
set(ZYR_UNITY_BATCH 16 CACHE STRING "Most sources per unity batch")
set(ZYR_UNITY_MIN_SOURCES 3 CACHE STRING "Fewest sources a target needs to be compiled in batches")

# Sources that are always compiled on their own, from the repository's root,
# each with its reason.
set(ZYR_UNITY_OWN_SOURCES
)

# Headers that cannot be read in one compilation, as "<header>|<header>" from
# the repository's root, each with the name they both declare: a source that
# includes one of them (directly or through other headers) never shares a
# batch with a source that includes the other.
set(ZYR_UNITY_APART
)
# The folders whose headers and sources the include graph is read from.
set(ZYR_UNITY_TREE tier1 game_shared client server host panels shaders platform public tests bench fuzz)

# The targets of a folder and of every folder below it.
function(zyr_unity_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zyr_unity_collect_targets(${subdir} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# What a source defines for itself, from its text: <prefix>_NAMES (names
# declared at the start of a line: functions, variables, types, aliases;
# qualified member definitions, forward and extern declarations and macro
# calls left out), <prefix>_MACROS (every #define), <prefix>_USINGS (the
# namespaces of file-level using-directives) and <prefix>_ALONE (true when a
# macro is defined before the last #include).
set(ZYR_UNITY_SPECIFIERS static const constexpr consteval constinit inline unsigned signed volatile
    thread_local mutable typename struct class enum union)
set(ZYR_UNITY_TYPES void bool char char16_t char32_t wchar_t short int long float double auto)
macro(zyr_unity_scan path prefix)
  file(READ ${path} text)
  # Semicolons and brackets would split or join CMake list elements, and a
  # backslash ending a line (a macro's continuation) would escape the
  # separator before the next line, hiding that line's declaration.
  string(REPLACE ";" "`" text "${text}")
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REGEX MATCHALL "\n((::)?[A-Za-z_][^\n]*|[ \t]*#[ \t]*(define|include)[^\n]*)" lines "\n${text}")
  set(${prefix}_NAMES)
  set(${prefix}_MACROS)
  set(${prefix}_USINGS)
  set(${prefix}_ALONE FALSE)
  set(defined_before FALSE)
  foreach(line IN LISTS lines)
    string(SUBSTRING "${line}" 1 -1 line)
    if(line MATCHES "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_0-9]+)")
      list(APPEND ${prefix}_MACROS ${CMAKE_MATCH_1})
      set(defined_before TRUE)
      continue()
    endif()
    if(line MATCHES "^[ \t]*#[ \t]*include")
      if(defined_before)
        set(${prefix}_ALONE TRUE)
      endif()
      continue()
    endif()
    if(line MATCHES "^using[ \t]+namespace[ \t]+([A-Za-z_0-9:]+)")
      list(APPEND ${prefix}_USINGS ${CMAKE_MATCH_1})
      continue()
    endif()
    # A template's head on the line of its declaration: what follows it is
    # read as any declaration.
    if(line MATCHES "^template[ \t]*<[^<>]*(<[^<>]*>[^<>]*)*>[ \t]*[A-Za-z_:]")
      string(REGEX REPLACE "^template[ \t]*<[^<>]*(<[^<>]*>[^<>]*)*>[ \t]*" "" line "${line}")
    endif()
    if(line MATCHES "^(namespace|template|extern|friend|public|private|protected|return|else|case|default|static_assert|typedef[ \t]+(struct|class|enum|union))([^A-Za-z_0-9]|$)")
      continue()
    endif()
    if(line MATCHES "^using[ \t]+([A-Za-z_0-9]+)[ \t]*=")
      list(APPEND ${prefix}_NAMES ${CMAKE_MATCH_1})
      continue()
    endif()
    if(line MATCHES "^(struct|class|union|enum)[ \t]+(class[ \t]+|struct[ \t]+)?([A-Za-z_0-9]+)[ \t]*(.?)")
      # A forward declaration declares nothing of the file's own.
      if(NOT CMAKE_MATCH_4 STREQUAL "`")
        list(APPEND ${prefix}_NAMES ${CMAKE_MATCH_3})
      endif()
      continue()
    endif()
    # The declared name: the last identifier before the first ( = { ; and
    # after a type; a destructor, an operator or a qualified name is a
    # member of a class declared elsewhere.
    string(REGEX REPLACE "[(={`].*" "" head "${line}")
    if(head MATCHES "~" OR head MATCHES "(^|[^A-Za-z_0-9])operator([^A-Za-z_0-9]|$)")
      continue()
    endif()
    string(REGEX MATCHALL "(::)?[A-Za-z_][A-Za-z_0-9]*(::[A-Za-z_][A-Za-z_0-9]*)*" words "${head}")
    list(LENGTH words count)
    if(count LESS 2)
      continue()
    endif()
    list(POP_BACK words name)
    if(name MATCHES "::" OR name IN_LIST ZYR_UNITY_SPECIFIERS OR name IN_LIST ZYR_UNITY_TYPES)
      continue()
    endif()
    list(REMOVE_ITEM words ${ZYR_UNITY_SPECIFIERS})
    if(words)
      list(APPEND ${prefix}_NAMES ${name})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES ${prefix}_NAMES)
  list(REMOVE_DUPLICATES ${prefix}_MACROS)
endmacro()

# Marks every source that includes a header of ZYR_UNITY_APART, directly or
# through other headers: zyr_unity_mark_<source id> lists "<rule>:<side>"
# (rule: the pair's place in the list, side: 1 or 2). The include graph comes
# from the #include "..." lines of the tree; an include names a file when it
# is the file's path from the repository's root or an end of it.
macro(zyr_unity_mark_apart_sources)
  set(files)
  foreach(dir IN LISTS ZYR_UNITY_TREE)
    file(GLOB_RECURSE found RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${dir}/*.h ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  foreach(file IN LISTS files)
    file(STRINGS ${CMAKE_SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" include "${include}")
      string(MAKE_C_IDENTIFIER "${include}" id)
      list(APPEND includers_${id} ${file})
    endforeach()
  endforeach()
  set(rule 0)
  foreach(pair IN LISTS ZYR_UNITY_APART)
    math(EXPR rule "${rule} + 1")
    string(REPLACE "|" ";" headers "${pair}")
    set(side 0)
    foreach(header IN LISTS headers)
      math(EXPR side "${side} + 1")
      zyr_unity_includers("${header}" reached)
      foreach(file IN LISTS reached)
        if(file MATCHES "\\.cpp$")
          string(MAKE_C_IDENTIFIER "${CMAKE_SOURCE_DIR}/${file}" key)
          list(APPEND zyr_unity_mark_${key} ${rule}:${side})
        endif()
      endforeach()
    endforeach()
  endforeach()
endmacro()

# The files of the tree that include one of the headers, directly or
# through other headers, with the headers themselves, into out (from the
# includers_<include> lists of zyr_unity_mark_apart_sources; an include names
# a file when it is the file's path from the repository's root or an end of
# it).
function(zyr_unity_includers headers out)
  set(reached ${headers})
  set(frontier ${headers})
  while(frontier)
    set(next)
    foreach(file IN LISTS frontier)
      # The includes that may name the file: its path and every end of it.
      set(tail ${file})
      while(TRUE)
        string(MAKE_C_IDENTIFIER "${tail}" id)
        foreach(includer IN LISTS includers_${id})
          if(NOT includer IN_LIST reached)
            list(APPEND reached ${includer})
            list(APPEND next ${includer})
          endif()
        endforeach()
        string(FIND "${tail}" "/" slash)
        if(slash LESS 0)
          break()
        endif()
        math(EXPR slash "${slash} + 1")
        string(SUBSTRING "${tail}" ${slash} -1 tail)
      endwhile()
    endforeach()
    set(frontier ${next})
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

# The client's compilation of the shared sources names the client's classes
# by the server's names through macros ("#define CBaseEntity C_BaseEntity"
# in the client's headers for shared code). A header read once in a batch
# keeps the names the macros made of it when it was read: the engine's trace
# record names the client's entity only when the macro came first. Sources
# whose first include of the tree reaches such a macro (they rely on it
# coming first) share batches only with each other
# (zyr_unity_rename_<source id>: TRUE); the sources that reach it later or
# not at all, as in their own compilation, read it late or not at all.
macro(zyr_unity_mark_renaming_sources)
  set(rename_headers)
  foreach(file IN LISTS files)
    if(file MATCHES "\\.h$")
      file(STRINGS ${CMAKE_SOURCE_DIR}/${file} rename_lines
           REGEX "^[ \t]*#[ \t]*define[ \t]+C[A-Za-z_0-9]*[ \t]+C_[A-Za-z_0-9]+[ \t]*$")
      if(rename_lines)
        list(APPEND rename_headers ${file})
      endif()
    endif()
  endforeach()
  zyr_unity_includers("${rename_headers}" renaming)
  foreach(file IN LISTS renaming)
    if(NOT file MATCHES "\\.cpp$")
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${CMAKE_SOURCE_DIR}/${file}" key)
    file(STRINGS ${CMAKE_SOURCE_DIR}/${file} first REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"" LIMIT_COUNT 1)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" first "${first}")
    set(zyr_unity_rename_${key} FALSE)
    foreach(header IN LISTS renaming)
      string(LENGTH "/${header}" header_length)
      string(LENGTH "/${first}" first_length)
      string(FIND "/${header}" "/${first}" at REVERSE)
      math(EXPR end "${header_length} - ${first_length}")
      if(at GREATER_EQUAL 0 AND at EQUAL end)
        set(zyr_unity_rename_${key} TRUE)
        break()
      endif()
    endforeach()
  endforeach()
endmacro()

# Whether a target is compiled as the client's code with the client's names
# for the shared classes coming from its headers: CLIENT_DLL among its own
# definitions or those of the libraries it links (through every level), and
# no "CBaseEntity=C_BaseEntity" on its own command line (which gives every
# source the names from the first line on).
function(zyr_unity_client_renames target out)
  set(${out} FALSE PARENT_SCOPE)
  get_target_property(own ${target} COMPILE_DEFINITIONS)
  if(own AND "CBaseEntity=C_BaseEntity" IN_LIST own)
    return()
  endif()
  set(seen ${target})
  set(frontier ${target})
  while(frontier)
    set(next)
    foreach(item IN LISTS frontier)
      get_target_property(type ${item} TYPE)
      set(definitions)
      set(links)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(definitions ${item} COMPILE_DEFINITIONS)
        get_target_property(links ${item} LINK_LIBRARIES)
      endif()
      get_target_property(interface_definitions ${item} INTERFACE_COMPILE_DEFINITIONS)
      get_target_property(interface_links ${item} INTERFACE_LINK_LIBRARIES)
      foreach(definition IN LISTS definitions interface_definitions)
        if(definition STREQUAL "CLIENT_DLL")
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
      endforeach()
      foreach(link IN LISTS links interface_links)
        if(TARGET ${link} AND NOT link IN_LIST seen)
          get_target_property(aliased ${link} ALIASED_TARGET)
          if(NOT aliased)
            list(APPEND seen ${link})
            list(APPEND next ${link})
          endif()
        endif()
      endforeach()
    endforeach()
    set(frontier ${next})
  endwhile()
endfunction()

# Whether a source of a target may join a batch: a C++ source of the
# repository, not listed above, without source properties of its own.
function(zyr_unity_batchable target source out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT source MATCHES "\\.cpp$")
    return()
  endif()
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
  if(relative MATCHES "^\\.\\./" OR relative IN_LIST ZYR_UNITY_OWN_SOURCES)
    return()
  endif()
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES SKIP_UNITY_BUILD_INCLUSION
                   HEADER_FILE_ONLY GENERATED)
    get_source_file_property(value ${source} TARGET_DIRECTORY ${target} ${property})
    if(value)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# Writes one batch file (when its text changed: a new configure rebuilds no
# batch whose sources stay the same) and adds it to the list unity_files.
macro(zyr_unity_write_batch)
  math(EXPR batch "${batch} + 1")
  set(file ${CMAKE_BINARY_DIR}/unity/${target}/batch${batch}.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/unitybatch.cpp.in ${file} @ONLY)
  list(APPEND unity_files ${file})
  set(ZYR_UNITY_SOURCES "")
  set(batch_names)
  set(batch_usings)
  set(batch_marks)
  set(batch_count 0)
endmacro()

# Gives sources compiled on their own their ZYR_UNITY_DEFINES as compile
# definitions.
function(zyr_unity_defines_apart target source_dir)
  foreach(source IN LISTS ARGN)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    get_source_file_property(own_defines ${path} TARGET_DIRECTORY ${target} ZYR_UNITY_DEFINES)
    if(own_defines)
      set_property(SOURCE ${path} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS ${own_defines})
    endif()
  endforeach()
endfunction()

# Replaces the batchable sources of every target of the tree by batch files.
function(zyr_unity_batch_targets)
  if(NOT ZYR_UNITY)
    return()
  endif()
  zyr_unity_collect_targets(${CMAKE_SOURCE_DIR} targets)
  zyr_unity_mark_apart_sources()
  zyr_unity_mark_renaming_sources()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(OBJECT_LIBRARY|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(enabled ${target} ZYR_UNITY)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    if(enabled STREQUAL "OFF" OR enabled STREQUAL "FALSE")
      zyr_unity_defines_apart(${target} ${source_dir} ${sources})
      continue()
    endif()
    zyr_unity_client_renames(${target} renames)
    set(kept)
    set(batchable)
    foreach(source IN LISTS sources)
      # Object lists of other targets ($<TARGET_OBJECTS:...>) and the like
      # stay as they are.
      if(source MATCHES "^\\$<")
        list(APPEND kept ${source})
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      zyr_unity_batchable(${target} ${path} ok)
      if(ok)
        string(MAKE_C_IDENTIFIER "${path}" key)
        if(NOT DEFINED scanned_${key})
          zyr_unity_scan(${path} scan_${key})
          set(scanned_${key} TRUE)
        endif()
        if(scan_${key}_ALONE)
          set(ok FALSE)
        endif()
      endif()
      if(ok)
        list(APPEND batchable ${path})
      else()
        list(APPEND kept ${source})
      endif()
    endforeach()
    zyr_unity_defines_apart(${target} ${source_dir} ${kept})
    list(LENGTH batchable count)
    if(count LESS ZYR_UNITY_MIN_SOURCES)
      zyr_unity_defines_apart(${target} ${source_dir} ${batchable})
      continue()
    endif()
    # A program's sources that need the client's names first are planned
    # after the others, so that the two kinds do not alternate batch by
    # batch; a library keeps its order (its static objects register in it).
    if(renames AND type STREQUAL "EXECUTABLE")
      set(others)
      set(firsts)
      foreach(path IN LISTS batchable)
        string(MAKE_C_IDENTIFIER "${path}" key)
        if(zyr_unity_rename_${key})
          list(APPEND firsts ${path})
        else()
          list(APPEND others ${path})
        endif()
      endforeach()
      set(batchable ${others} ${firsts})
    endif()
    set(unity_files)
    set(batch 0)
    set(ZYR_UNITY_SOURCES "")
    set(batch_names)
    set(batch_usings)
    set(batch_marks)
    set(batch_count 0)
    foreach(path IN LISTS batchable)
      string(MAKE_C_IDENTIFIER "${path}" key)
      # A full batch, a name the batch declares already, or a namespace the
      # batch opened that this source does not: the source starts a batch.
      set(clash FALSE)
      if(batch_count GREATER_EQUAL ZYR_UNITY_BATCH)
        set(clash TRUE)
      endif()
      foreach(name IN LISTS scan_${key}_NAMES)
        if(clash)
          break()
        endif()
        if(name IN_LIST batch_names)
          set(clash TRUE)
        endif()
      endforeach()
      foreach(namespace IN LISTS batch_usings)
        if(NOT namespace IN_LIST scan_${key}_USINGS)
          set(clash TRUE)
        endif()
      endforeach()
      foreach(mark IN LISTS zyr_unity_mark_${key})
        string(REGEX REPLACE ":1$" ":0" other "${mark}")
        string(REGEX REPLACE ":2$" ":1" other "${other}")
        string(REGEX REPLACE ":0$" ":2" other "${other}")
        if(other IN_LIST batch_marks)
          set(clash TRUE)
        endif()
      endforeach()
      # The client's names for the shared classes: the same first include, or
      # none of them, in the whole batch.
      set(rename FALSE)
      if(renames AND zyr_unity_rename_${key})
        set(rename TRUE)
      endif()
      if(batch_count GREATER 0 AND NOT rename STREQUAL batch_rename)
        set(clash TRUE)
      endif()
      if(clash AND batch_count GREATER 0)
        zyr_unity_write_batch()
      endif()
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
      get_source_file_property(own_defines ${path} TARGET_DIRECTORY ${target} ZYR_UNITY_DEFINES)
      set(own_names)
      if(own_defines)
        foreach(define IN LISTS own_defines)
          string(FIND "${define}" "=" equals)
          if(equals LESS 0)
            set(name "${define}")
            set(value "")
          else()
            string(SUBSTRING "${define}" 0 ${equals} name)
            math(EXPR equals "${equals} + 1")
            string(SUBSTRING "${define}" ${equals} -1 value)
          endif()
          string(APPEND ZYR_UNITY_SOURCES "#define ${name} ${value}\n")
          list(APPEND own_names ${name})
        endforeach()
      endif()
      string(APPEND ZYR_UNITY_SOURCES "#include \"${relative}\"\n")
      foreach(macro IN LISTS scan_${key}_MACROS own_names)
        string(APPEND ZYR_UNITY_SOURCES "#undef ${macro}\n")
      endforeach()
      list(APPEND batch_names ${scan_${key}_NAMES})
      list(APPEND batch_usings ${scan_${key}_USINGS})
      list(APPEND batch_marks ${zyr_unity_mark_${key}})
      set(batch_rename "${rename}")
      math(EXPR batch_count "${batch_count} + 1")
    endforeach()
    zyr_unity_write_batch()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${unity_files})
    # GCC warns of a type with a base or member from an anonymous namespace
    # when that namespace is in an included file, as every source of a batch
    # is; in the source's own compilation it would not.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set_source_files_properties(${unity_files} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()
