# Definition loading benchmark (script vs cache vs a plain read of the script).
if(TARGET benchmark::benchmark AND TARGET kv_definitions)
  add_executable(bench_definitions ${CMAKE_CURRENT_LIST_DIR}/bench_definitions.cpp)
  target_link_libraries(bench_definitions PRIVATE kv_definitions kv_testsupport benchmark::benchmark benchmark::benchmark_main)
endif()
