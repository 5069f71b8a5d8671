pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
# libpng is read the way the differential tests read it.
target_sources(png_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/imaging/png/libpng_reference.cpp)
target_link_libraries(png_bench PRIVATE imaging PkgConfig::LIBPNG)
