target_link_libraries(bench_helper PRIVATE HelperCore)
target_include_directories(bench_helper PRIVATE "${PROJECT_SOURCE_DIR}")
