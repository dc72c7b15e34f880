# kv_add_gtest(NAME [QTAPP] SOURCES ... LIBS ...)
# A GoogleTest executable run by CTest, headless, with the Tabrel library
# and the bundled data reachable through the environment, and the shared
# test support (testsupport/: a temporary folder of its own, file helpers,
# the simulator on a pseudo-terminal, where screenshots go). QTAPP: the
# program has one QApplication, made before its first test
# (testsupport/QtAppEnvironment.cpp).
function(kv_add_gtest name)
  cmake_parse_arguments(ARG "QTAPP" "" "SOURCES;LIBS" ${ARGN})
  set(app)
  if(ARG_QTAPP)
    set(app ${PROJECT_SOURCE_DIR}/testsupport/QtAppEnvironment.cpp)
    list(APPEND ARG_LIBS Qt6::Widgets)
  endif()
  kv_add_test_program(${name} SOURCES ${ARG_SOURCES} ${app} LIBS ${ARG_LIBS} GTest::gtest GTest::gtest_main)
endfunction()

# kv_add_qttest(NAME SOURCES ... LIBS ...): a Qt Test executable (widgets).
function(kv_add_qttest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  kv_add_test_program(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS} Qt6::Test Qt6::Widgets)
endfunction()

# What both kinds of test share: the executable in the tests folder, the
# test support, the source, program and screenshot folders, the test itself.
function(kv_add_test_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kv_testsupport)
  kv_use_pch(${name})
  target_compile_definitions(${name} PRIVATE
    KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KV_BUILD_PROGRAM_DIR="${KV_PROGRAM_DIR}"
    KV_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots/${name}")
  add_test(NAME ${name} COMMAND ${name})
  kv_test_environment(${name})
endfunction()

# Qt's runtime folder for the tests, made before any runs: left unset, every
# Qt test would make <TMPDIR>/runtime-<user> itself, all at the same moment.
set(KV_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${KV_TEST_RUNTIME_DIR})
file(CHMOD ${KV_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(kv_test_environment name)
  # Tests reach the library and the data through dlopen and files, not by
  # linking: make sure both are built before any test runs.
  add_dependencies(${name} Tabrel kv_data)
  kv_test_run_environment(${name})
endfunction()

# kv_add_test_run(RUN TARGET ENVIRONMENT ...): one more run of a test
# program, under its own name, with settings of its own in the environment
# (a screen size, say) besides those every test gets.
function(kv_add_test_run run target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  add_test(NAME ${run} COMMAND ${target})
  kv_test_run_environment(${run})
  set_property(TEST ${run} APPEND PROPERTY ENVIRONMENT ${ARG_ENVIRONMENT})
endfunction()

function(kv_test_run_environment name)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen"
    "KV_TABREL_LIBRARY=$<TARGET_FILE:Tabrel>"
    "KV_DATA_DIR=${PROJECT_SOURCE_DIR}/data"
    "XDG_RUNTIME_DIR=${KV_TEST_RUNTIME_DIR}")
  set_property(TEST ${name} PROPERTY TIMEOUT 300)
endfunction()
