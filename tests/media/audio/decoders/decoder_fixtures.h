#pragma once
// What the decoder tests share: a stream that records how it is read and sought, a decoder made
// and opened the way a playback instance makes one, the bytes a decoder gives, and FFmpeg's own
// decoding of a sound file to compare with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "media/audio/decoders/audio_decoder.h"
#include "media/audio/decoders/decoder_factory.h"
#include "media/audio/format/audio_format_probe.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/media_demuxer.h"
#include "tests/media/media_fixtures.h"

namespace zt::test {

// Passes everything to its inner stream and keeps the count of every read and the target of
// every seek.
class RecordingStream : public Stream {
public:
    explicit RecordingStream(Ref<Stream> inner)
        : inner_(std::move(inner)) {}
    int64_t position() override { return inner_->position(); }
    void seek(int64_t position) override {
        seeks.push_back(position);
        inner_->seek(position);
    }
    int64_t size() override { return inner_->size(); }
    void setSize(int64_t size) override { inner_->setSize(size); }

    std::vector<int32_t> reads;
    std::vector<int64_t> seeks;

protected:
    int32_t readBytes(uint8_t* buffer, int32_t offset, int32_t count) override {
        reads.push_back(count);
        return inner_->readInto(buffer + offset, count - 1, count);
    }
    int32_t writeBytes(const uint8_t*, int32_t, int32_t) override { return 0; }
    void teardown() override {
        inner_.reset();
        Stream::teardown();
    }

private:
    Ref<Stream> inner_;
};

// Probes the stream by its extension, makes the factory's decoder and opens it; null (with a
// failure) when any step fails.
inline Ref<AudioDecoder> openDecoder(Stream* stream, const String& extension, AudioFormatInfo& info) {
    if (!probeAudioFormat(stream, extension, info)) {
        ADD_FAILURE() << "the probe refused the source";
        return nullptr;
    }
    Ref<AudioDecoder> decoder = audioDecoderForFormat(stream, u"source" + extension, info);
    if (!decoder) {
        ADD_FAILURE() << "no decoder";
        return nullptr;
    }
    decoder->setSourceStream(stream);
    if (!decoder->open(info)) {
        ADD_FAILURE() << "the decoder did not open";
        return nullptr;
    }
    return decoder;
}

// The first n bytes of the output buffer (all of them by default), which it then consumes, as
// the playback instance takes what it asked for.
inline Bytes takeOutput(AudioDecoder& decoder, uint32_t n = UINT32_MAX) {
    AudioByteBuffer& output = decoder.outputBuffer();
    n = std::min(n, output.length());
    Bytes bytes(output.data(), output.data() + n);
    output.consume(n);
    return bytes;
}

// Decodes step bytes at a time until decode reports the end; what the calls that reported true
// gave, the silence after the source's end included.
inline Bytes decodeToEnd(AudioDecoder& decoder, uint32_t step) {
    Bytes all;
    for (int32_t calls = 0; calls < 100000; ++calls) {
        const bool more = decoder.decode(step);
        const Bytes block = takeOutput(decoder, step);
        if (!more) return all;
        all.insert(all.end(), block.begin(), block.end());
    }
    ADD_FAILURE() << "the decoder never ended";
    return all;
}

inline int16_t sampleAt(const Bytes& pcm, std::size_t index) {
    return static_cast<int16_t>(static_cast<uint16_t>(pcm[2 * index] | pcm[2 * index + 1] << 8));
}

// FFmpeg's decoding of the first stream of a sound file, as interleaved 16-bit samples.
inline Bytes ffmpegPcm(Stream* stream, const String& name) {
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    Ref<MediaDemuxer> demuxer = MediaDemuxer::create(DemuxerKind::audio);
    if (!demuxer->open(stream, name)) {
        ADD_FAILURE() << "FFmpeg did not open the file";
        return {};
    }
    StreamDecoder decoder(demuxer->formatContext(), 0);
    demuxer->reader().opened = true;
    demuxer->reader().streamIndex = 0;
    demuxer->reader().codecContext = decoder.context();
    AVFrame* frame = ff.av_frame_alloc();
    Bytes pcm;
    for (int32_t reads = 0; !demuxer->ended() && reads < 100000; ++reads) {
        if (!demuxer->readPacket()) continue;
        while (ff.avcodec_receive_frame(decoder.context(), frame) == 0) {
            const int32_t channels = frame->ch_layout.nb_channels;
            const bool planar = frame->format == AV_SAMPLE_FMT_S16P;
            EXPECT_TRUE(planar || frame->format == AV_SAMPLE_FMT_S16);
            for (int32_t i = 0; i < frame->nb_samples; ++i)
                for (int32_t c = 0; c < channels; ++c) {
                    const uint8_t* sample =
                        planar ? frame->extended_data[c] + 2 * i : frame->extended_data[0] + 2 * (i * channels + c);
                    pcm.push_back(sample[0]);
                    pcm.push_back(sample[1]);
                }
        }
        demuxer->dropPacket();
    }
    ff.av_frame_free(&frame);
    return pcm;
}

} // namespace zt::test
