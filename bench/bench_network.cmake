target_link_libraries(bench_network PRIVATE Sondex)
# Network namespaces with real interfaces for the measurements on the kernel.
target_sources(bench_network PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/NetworkNamespace.cpp")
