target_link_libraries(bench_system PRIVATE Sondex)
target_include_directories(bench_system PRIVATE "${PROJECT_SOURCE_DIR}")
