pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
target_link_libraries(transform_bench PRIVATE drawing PkgConfig::PIXMAN)
