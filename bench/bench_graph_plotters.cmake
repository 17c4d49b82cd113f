target_link_libraries(bench_graph_plotters PRIVATE Vistel)
# The virtual run loop stands in for the main loop the queued draws go to.
target_sources(bench_graph_plotters PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/VirtualRunLoop.cpp")
