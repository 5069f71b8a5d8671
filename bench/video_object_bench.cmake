# The clip is encoded, and the peer decodes it, through FFmpeg's own libraries, linked here only.
pkg_check_modules(FFMPEG_BENCH REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil)
# The video frame surface lives on the GL substitute of the Direct3D service.
target_link_libraries(video_object_bench PRIVATE imaging platform media gpu host_d3d9 host_winsys
                                                 PkgConfig::FFMPEG_BENCH)
