// Feeds arbitrary bytes to the media demuxer the way its decoders drive it: the open, the
// container information, every packet of the first stream until the input has ended, a seek
// back to the start and a few more reads. The reader's codec context is never opened, so the
// packets are refused by it and the demuxer's own handling of that runs; nothing is decoded.
// Anything that escapes (a crash, a hang, a broken contract, a sanitizer report) fails.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/stream.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/media_fuzz_support.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/media_demuxer.h"

namespace {

constexpr int maxReads = 4096;

void readPackets(zt::MediaDemuxer& demuxer, int count) {
    for (int i = 0; i < count && !demuxer.ended(); ++i) demuxer.readPacket();
}

void run(zt::Stream& stream) {
    const zt::FFmpegEntryTable& ff = zt::ffmpegEntryTable;
    auto demuxer = zt::MediaDemuxer::create(zt::DemuxerKind::audio);
    if (!demuxer->open(&stream, u"input")) return;
    zt::MediaDemuxer::MediaInfo info;
    demuxer->readStreamInfo(info);
    if (demuxer->formatContext()->nb_streams == 0) return;
    AVCodecContext* context = ff.avcodec_alloc_context3(nullptr);
    if (!context) return;
    demuxer->reader().opened = true;
    demuxer->reader().streamIndex = 0;
    demuxer->reader().codecContext = context;
    readPackets(*demuxer, maxReads);
    // The context is not open: nothing to flush.
    demuxer->seek(nullptr, 0, 0, 0);
    readPackets(*demuxer, 16);
    demuxer->reset();
    ff.avcodec_free_context(&context);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startMediaModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > zt::fuzz::maxMediaInput) return 0;
    auto stream = zt::fuzz::streamOf(data, size);
    run(*stream);
    return 0;
}
