pkg_check_modules(INIH REQUIRED IMPORTED_TARGET inih)
target_link_libraries(settings_bench PRIVATE PkgConfig::INIH)
