pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SWRESAMPLE REQUIRED IMPORTED_TARGET libswresample libavutil)
target_link_libraries(dsound_mix_bench PRIVATE host_dsound PkgConfig::SDL2 PkgConfig::SWRESAMPLE)
