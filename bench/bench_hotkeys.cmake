find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_HOTKEYS_X REQUIRED IMPORTED_TARGET xcb xcb-xtest)
target_link_libraries(bench_hotkeys PRIVATE Hostara PkgConfig::BENCH_HOTKEYS_X)
target_include_directories(bench_hotkeys PRIVATE "${PROJECT_SOURCE_DIR}")
