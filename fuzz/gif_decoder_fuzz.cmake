# The animated picture of playback drives the decoder too.
target_link_libraries(gif_decoder_fuzz PRIVATE imaging media)
