# The clip is encoded, and the peer decodes it, through FFmpeg's own libraries, linked here only.
pkg_check_modules(FFMPEG_BENCH REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil)
target_link_libraries(video_object_bench PRIVATE imaging platform media PkgConfig::FFMPEG_BENCH)
