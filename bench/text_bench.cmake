pkg_check_modules(BENCH_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(BENCH_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(BENCH_FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
# The text service over the tests' fonts, against HarfBuzz and FreeType used directly.
target_link_libraries(text_bench PRIVATE drawing test_fonts PkgConfig::BENCH_HARFBUZZ PkgConfig::BENCH_FREETYPE
                      PkgConfig::BENCH_FRIBIDI)
