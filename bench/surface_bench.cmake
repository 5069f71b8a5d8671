target_link_libraries(surface_bench PRIVATE drawing PkgConfig::PIXMAN)
