# The panel double (a watcher on its own connection) declares a Qt object.
target_sources(bench_status_item PRIVATE "${PROJECT_SOURCE_DIR}/tests/platform/ui/notifier/PanelDouble.h")
set_target_properties(bench_status_item PROPERTIES AUTOMOC ON)
target_link_libraries(bench_status_item PRIVATE platform_ui)
