target_link_libraries(nine_patch_bench PRIVATE imaging PkgConfig::PIXMAN)
