# Reports benchmark: database, queries, preview and PDF at 1x, 10x and 80x rows.
if(TARGET benchmark::benchmark AND TARGET kv_reports AND TARGET kv_definitions)
  add_executable(bench_reports
    ${CMAKE_CURRENT_LIST_DIR}/bench_reports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModelReportTables.cpp ${CMAKE_CURRENT_LIST_DIR}/ModelReportTables.h)
  target_include_directories(bench_reports PRIVATE ${SHAPELIB_INCLUDE_DIR})
  target_link_libraries(bench_reports PRIVATE kv_reports kv_definitions kv_testsupport ${SHAPELIB_LIBRARY} benchmark::benchmark)
  add_dependencies(bench_reports KV_RPT Tabrel)
endif()
