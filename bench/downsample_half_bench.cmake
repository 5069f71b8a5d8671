target_link_libraries(downsample_half_bench PRIVATE gpu imaging PkgConfig::PIXMAN)
