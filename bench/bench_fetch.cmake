target_link_libraries(bench_fetch PRIVATE platform_core)
target_include_directories(bench_fetch PRIVATE "${PROJECT_SOURCE_DIR}")
target_sources(bench_fetch PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/LoopbackHttpServer.cpp")
