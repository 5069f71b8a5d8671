target_link_libraries(canvas_bench PRIVATE platform PkgConfig::PIXMAN)
