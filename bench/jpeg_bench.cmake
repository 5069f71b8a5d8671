pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
target_link_libraries(jpeg_bench PRIVATE imaging PkgConfig::LIBJPEG)
