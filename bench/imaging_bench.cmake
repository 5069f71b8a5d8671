target_link_libraries(imaging_bench PRIVATE imaging PkgConfig::PIXMAN)
