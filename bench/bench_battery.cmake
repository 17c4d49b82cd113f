target_link_libraries(bench_battery PRIVATE Bluvia)
target_include_directories(bench_battery PRIVATE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(bench_battery PRIVATE BLUEZ_SCENE="${PROJECT_SOURCE_DIR}/tests/Bluvia/bluez/scene.py")
