# What makes a build faster without changing what it builds.
#
# KV_CCACHE (ON): when ccache is installed and no compiler launcher was
# given (CMAKE_<LANG>_COMPILER_LAUNCHER), every compile goes through it, so
# a build in a fresh folder (a clean clone, the sanitizer folder, CI) takes
# the objects an earlier build of the same sources made. The cache's
# sloppiness lets it keep compiles that use a precompiled header.
# -DKV_CCACHE=OFF, or CCACHE_DISABLE=1 in the environment, turns it off.
#
# KV_PCH (OFF): the Qt, GoogleTest and standard headers that nearly every
# source includes are compiled once per build, not once per source. Off by
# default: measured on the development machine (README.md), each source
# loads a precompiled header of some 190 MB (as large without debug
# information), which costs as much system time as it saves parsing. Two
# targets make the precompiled headers, one for the libraries and one for
# the executables (the two differ in -fPIC / -fPIE), and every target that
# kv_use_pch() names reuses theirs. A reusing target must see the same
# macros as the maker plus any of its own (clang refuses a precompiled
# header whose macros the command line lacks), so every user links
# Qt6::Widgets, as the makers do.
option(KV_CCACHE "Compile through ccache when it is installed" ON)
option(KV_PCH "Precompile the common Qt and standard headers" OFF)

if(KV_CCACHE)
  find_program(KV_CCACHE_PROGRAM ccache)
  if(KV_CCACHE_PROGRAM)
    foreach(lang C CXX)
      if(NOT CMAKE_${lang}_COMPILER_LAUNCHER)
        set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
          "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
          ${KV_CCACHE_PROGRAM})
      endif()
    endforeach()
    message(STATUS "Compiler cache: ${KV_CCACHE_PROGRAM}")
  endif()
endif()

if(KV_PCH)
  set(kv_pch_dir ${PROJECT_SOURCE_DIR}/cmake/pch)
  add_library(kv_pch_lib OBJECT ${kv_pch_dir}/pch_lib.cpp)
  target_link_libraries(kv_pch_lib PRIVATE Qt6::Widgets)
  target_precompile_headers(kv_pch_lib PRIVATE ${kv_pch_dir}/kv_pch_qt.h)
  set_target_properties(kv_pch_lib PROPERTIES AUTOMOC OFF)

  add_executable(kv_pch_exe ${kv_pch_dir}/pch_exe.cpp)
  target_link_libraries(kv_pch_exe PRIVATE Qt6::Widgets GTest::gtest)
  target_precompile_headers(kv_pch_exe PRIVATE ${kv_pch_dir}/kv_pch_qt.h ${kv_pch_dir}/kv_pch_test.h)
  set_target_properties(kv_pch_exe PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
endif()

# kv_use_pch(TARGET): TARGET reuses the precompiled headers (a
# library those of kv_pch_lib; an executable those of kv_pch_exe, which
# include GoogleTest, so the program links it as well). Qt Test stays out:
# it defines a macro of its own per target (QT_TESTCASE_BUILDDIR).
function(kv_use_pch target)
  if(NOT KV_PCH)
    return()
  endif()
  # Qt's generated source of the target's moc files is often empty: loading
  # the precompiled header there would cost more than it saves.
  get_target_property(binary_dir ${target} BINARY_DIR)
  set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_libraries(${target} PRIVATE Qt6::Widgets GTest::gtest)
    target_precompile_headers(${target} REUSE_FROM kv_pch_exe)
  else()
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
    target_precompile_headers(${target} REUSE_FROM kv_pch_lib)
  endif()
endfunction()

# KV_UNITY (ON): the sources of each big library are compiled in batches,
# several to a compile, so the Qt headers they share are parsed once per
# batch rather than once per source.
# KV_LLD (ON): when lld is installed (scripts/deps.sh installs it), every
# program and library links with it: the some 120 test programs link against
# Qt and carry full debug information, which the default linker takes three
# times as long over.
option(KV_LLD "Link with lld when it is installed" ON)
if(KV_LLD)
  find_program(KV_LLD_PROGRAM ld.lld)
  if(KV_LLD_PROGRAM)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld KV_LLD_WORKS)
    if(KV_LLD_WORKS)
      add_link_options(-fuse-ld=lld)
      message(STATUS "Linker: ${KV_LLD_PROGRAM}")
    endif()
  endif()
endif()

option(KV_UNITY "Compile the libraries' sources in batches (unity build)" ON)
set(KV_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")
function(kv_unity)
  if(NOT KV_UNITY)
    return()
  endif()
  foreach(target ${ARGN})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KV_UNITY_BATCH})
  endforeach()
endfunction()
