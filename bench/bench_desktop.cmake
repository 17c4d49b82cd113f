target_link_libraries(bench_desktop PRIVATE Hostara platform_qt platform_ui)
target_include_directories(bench_desktop PRIVATE "${PROJECT_SOURCE_DIR}")
