target_link_libraries(bench_helper_pages PRIVATE OstravoApp platform_qt platform_ui)
target_include_directories(bench_helper_pages PRIVATE "${PROJECT_SOURCE_DIR}")
