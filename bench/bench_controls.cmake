target_link_libraries(bench_controls PRIVATE Vistel)
# The virtual run loop and clock hold the press animation at exact moments.
target_sources(bench_controls PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/VirtualRunLoop.cpp")
