# Definition loading benchmark: script, cache and the per-key library reader
# against one read plus line split; kvdef-dump runs as whole processes.
if(TARGET benchmark::benchmark AND TARGET kv_definitions)
  add_executable(bench_definitions ${CMAKE_CURRENT_LIST_DIR}/bench_definitions.cpp)
  target_link_libraries(bench_definitions PRIVATE kv_definitions kv_testsupport benchmark::benchmark benchmark::benchmark_main)
  if(TARGET kvdef-dump)
    add_dependencies(bench_definitions kvdef-dump)
  endif()
endif()
