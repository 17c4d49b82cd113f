target_link_libraries(bench_scheme_change PRIVATE OstravoApp platform_qt platform_ui)
# The portal double of the tests answers the scheme on a private bus.
if(TARGET portal_double)
  target_compile_definitions(bench_scheme_change PRIVATE PORTAL_DOUBLE="$<TARGET_FILE:portal_double>")
  add_dependencies(bench_scheme_change portal_double)
endif()
