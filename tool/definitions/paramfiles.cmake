# Parameter files (.prm/.fac), the report export and the factory sets of
# the sample models. Included by CMakeLists.txt right after kv_definitions.
target_sources(kv_definitions PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ParamFiles.cpp ${CMAKE_CURRENT_LIST_DIR}/ParamFiles.h
  ${CMAKE_CURRENT_LIST_DIR}/ParamFileFakes.h
  ${CMAKE_CURRENT_LIST_DIR}/ReportExport.cpp ${CMAKE_CURRENT_LIST_DIR}/ReportExport.h
  ${CMAKE_CURRENT_LIST_DIR}/FactorySets.cpp ${CMAKE_CURRENT_LIST_DIR}/FactorySets.h)
# The close request to a running reports program (reports/ is configured
# after tool/; the name is resolved when the build is generated).
target_link_libraries(kv_definitions PUBLIC kv_reports_instance)

# Developer tool: rewrites data/*.fac from the sample definition scripts.
add_executable(kvdef-make-factory-sets ${CMAKE_CURRENT_LIST_DIR}/factory/make_factory_sets.cpp)
target_link_libraries(kvdef-make-factory-sets PRIVATE kv_definitions)
target_compile_definitions(kvdef-make-factory-sets PRIVATE KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

kv_add_gtest(definitions_paramfiles_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/paramfiles_test.cpp
  LIBS kv_definitions)
kv_add_gtest(definitions_paramfiles_samples_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/paramfiles_samples_test.cpp
  LIBS kv_definitions)
kv_add_gtest(definitions_report_export_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/report_export_test.cpp
  LIBS kv_definitions)
