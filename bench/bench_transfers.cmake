# Whole-set transfers against the paced simulator (elapsed against wire time).
if(TARGET benchmark::benchmark AND TARGET kv_shell AND TARGET kv_sim)
  add_executable(bench_transfers ${CMAKE_CURRENT_LIST_DIR}/bench_transfers.cpp)
  target_link_libraries(bench_transfers PRIVATE kv_shell kv_testsupport benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(bench_transfers PRIVATE ${PROJECT_SOURCE_DIR}/tool/definitions)
  target_compile_definitions(bench_transfers PRIVATE KV_BUILD_PROGRAM_DIR="${KV_PROGRAM_DIR}")
  add_dependencies(bench_transfers kv_sim)
endif()
