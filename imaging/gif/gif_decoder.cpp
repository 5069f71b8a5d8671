/*
 * Turns the blocks of a GIF stream into 32-bit bitmaps, one image at a time. A search for the next
 * block consumes the extensions on the way and remembers the last graphic control; the image
 * descriptor then selects the colour table. Frame setup sizes the index buffer and takes the alpha
 * from the transparent entry, the LZW reader fills the buffer, and rendering maps indices to
 * colours. The stream position carries the state between calls, so load comes first and each later
 * call starts where the last one stopped. The changed table entry must be given back before
 * another table is read.
 */
#include "imaging/gif/gif_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "imaging/imaging_constants.h"
#include "imaging/pictures/picture_limits.h"

namespace zt {

namespace {

constexpr uint8_t plainTextLabel = 0x01;
constexpr uint8_t graphicControlLabel = 0xF9;
constexpr uint8_t applicationLabel = 0xFF;
constexpr uint8_t graphicControlBlockSize = 4;

// The table flag and size bits have the same place in the screen's packed byte, header_[10], and
// in an image descriptor's; the interlace flag is tested in the descriptor only.
constexpr uint8_t tableFlag = 0x80;
constexpr uint8_t interlaceFlag = 0x40;
constexpr uint8_t tableSizeBits = 0x07;

// The count may be negative: load steps back over an introducer with -1.
void skipBytes(Stream& stream, int64_t n) {
    stream.seek(stream.position() + n);
}

// Inside an extension a missing length byte is a stream error.
void skipExtensionSubBlocks(Stream& stream) {
    for (uint8_t length; (length = stream.readByte()) != 0;) skipBytes(stream, length);
}

// The three size bits give 2 to 256 entries: 0 gives 2, 2 gives 8 and 7 gives 256.
// GifColorTable::read relies on that upper limit for its buffer.
int32_t tableEntries(uint8_t flags) {
    return 2 << (flags & tableSizeBits);
}

} // namespace

void GifColorTable::append(Color color) {
    // The array can be longer than count_, as after a read of fewer than 256 colours; the new
    // colour then replaces a filler entry and nothing grows.
    if (count_ == static_cast<int32_t>(entries_.size())) entries_.resize(entries_.empty() ? 16 : entries_.size() * 2);
    ZT_ASSERT(count_ < static_cast<int32_t>(entries_.size()), gifTexts::colorTableFull);
    entries_[count_++] = color;
}

void GifColorTable::read(Stream& stream, int32_t n) {
    // Holds the largest table, 768 bytes, so n must not exceed 256.
    uint8_t bytes[256 * 3];
    stream.readExact(bytes, n * 3);
    // Only the count goes back to 0: the appends below overwrite the old entries in place and
    // reuse the array.
    count_ = 0;
    for (int32_t i = 0; i < n; ++i) append(makeColor(bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2], 255));
    if (n < 256) {
        entries_.resize(256);
        // Resizing alone would leave old colours behind. When 4 colours are read after a table of
        // 256, entries 4 to 255 still hold the earlier table until this fill.
        std::fill(entries_.begin() + n, entries_.end(), transparentColor);
    }
}

void GifColorTable::clear() {
    entries_.clear();
    count_ = 0;
}

GifDecoder::GifDecoder()
    : localTable_(GifColorTable::create())
    , globalTable_(GifColorTable::create()) {
    // Points at one of the two tables owned above and holds no reference of its own. It starts at
    // the global table, so an image without a local table has one to use.
    activeTable_ = globalTable_.get();
}

void GifDecoder::teardown() {
    localTable_.reset();
    globalTable_.reset();
    pixelIndices_.reset();
    RefCountedObject::teardown();
}

bool GifDecoder::validHeader(const uint8_t* header) {
    return std::memcmp(header, gifTexts::signature, 3) == 0 && (std::memcmp(header + 3, gifTexts::version87a, 3) == 0 ||
                                                                std::memcmp(header + 3, gifTexts::version89a, 3) == 0);
}

void GifDecoder::reportProgress(int32_t stage, uint8_t percent, bool redraw, const Rect& rect, const String& message,
                                bool& continueLoad) {
    // Without a callback continueLoad keeps the caller's value, which is why callers set it to
    // true first.
    if (progressCallback_)
        progressCallback_(progressContext_, this, stage, percent, redraw, rect, message, continueLoad);
}

uint8_t GifDecoder::streamPercent(Stream& stream) {
    const int64_t size = stream.size();
    return size > 0 ? static_cast<uint8_t>(stream.position() * gifTexts::progressScale / size) : 0;
}

bool GifDecoder::isGifStream(Stream& stream) {
    const int64_t start = stream.position();
    // The probe writes into the decoder's own header, so the screen size and background index come
    // from the probed bytes afterwards, even when the answer is false. Clearing first keeps a
    // short read from mixing with an older header.
    std::memset(header_, 0, sizeof(header_));
    const int32_t got = stream.read(header_, sizeof(header_) - 1, 0, sizeof(header_));
    stream.seek(start);
    return got == static_cast<int32_t>(sizeof(header_)) && validHeader(header_);
}

int32_t GifDecoder::nextBlock(Stream& stream) {
    uint8_t introducer = 0;
    // Zero bytes between blocks are passed over. Running out of data here is an ordinary answer,
    // unlike inside an extension.
    do {
        if (stream.read(&introducer, 0, 0, 1) != 1) return endOfData;
    } while (introducer == 0);
    if (introducer != extensionIntroducer) return introducer;
    switch (stream.readByte()) {
    case plainTextLabel:
        skipBytes(stream, stream.readByte());
        skipExtensionSubBlocks(stream);
        break;
    case graphicControlLabel: {
        const int64_t start = stream.position();
        stream.readExact(graphicControl_, sizeof(graphicControl_));
        graphicControlSeen_ = true;
        // A block of another size, or more sub-blocks after it: the extension goes on from the
        // end of the block to its terminator.
        if (graphicControl_[0] != graphicControlBlockSize || graphicControl_[5] != 0) {
            // Counts from the size byte. With size 4 and a non-zero sixth byte this lands on start
            // + 5, the length of the next sub-block; with size 6 it lands on start + 7. The six
            // bytes already read stay stored either way.
            stream.seek(start + 1 + graphicControl_[0]);
            skipExtensionSubBlocks(stream);
        }
        break;
    }
    case applicationLabel:
        readApplicationExtension(stream);
        break;
    default:
        // Comments and extensions of labels we do not know: their sub-blocks are passed over, so
        // that no byte of them is taken for a block.
        skipExtensionSubBlocks(stream);
        break;
    }
    return extensionIntroducer;
}

int32_t GifDecoder::nextImageOrTrailer(Stream& stream) {
    for (;;) {
        const int32_t block = nextBlock(stream);
        // Any other introducer, an unknown byte included, just makes the search go on with the
        // byte after it.
        if (block == imageIntroducer || block == trailer || block == endOfData) return block;
    }
}

void GifDecoder::readApplicationExtension(Stream& stream) {
    // At the top of the loop, length is the size of a sub-block whose bytes are still unread. Each
    // branch below must leave it so, or data would be read as lengths.
    uint8_t length = stream.readByte();
    for (;;) {
        if (length == sizeof(gifTexts::loopExtensionId)) {
            uint8_t id[sizeof(gifTexts::loopExtensionId)];
            stream.readExact(id, sizeof(id));
            length = stream.readByte();
            if (std::memcmp(id, gifTexts::loopExtensionId, sizeof(id)) == 0) {
                hasLoopExtension_ = true;
                if (length == 3) {
                    if (stream.readByte() == 1) {
                        animated_ = true;
                        const uint16_t loops = stream.readWord();
                        // Both 0xFFFF and 0 give a count of 0; a stored 5 gives 5.
                        loopCount_ = loops == 0xFFFF ? 0 : loops;
                    } else {
                        // The two bytes are read only to stay in step with the sub-block's three.
                        stream.readWord();
                    }
                    length = stream.readByte();
                }
            }
        }
        if (length == 0) return;
        skipBytes(stream, length);
        length = stream.readByte();
    }
}

void GifDecoder::readDescriptor(Stream& stream, bool readTable) {
    stream.readExact(descriptor_, sizeof(descriptor_));
    if (descriptorFlags() & tableFlag) {
        const int32_t n = tableEntries(descriptorFlags());
        if (!readTable) {
            // Flags 0x82 mean 8 entries, so 24 bytes are passed over. The active table stays as it
            // was, since nothing is decoded on this path.
            skipBytes(stream, 3 * n);
            return;
        }
        localTable_->read(stream, n);
        activeTable_ = localTable_.get();
    } else if (readTable) {
        // An earlier image may have left its local table active, so the global one has to be
        // chosen again.
        activeTable_ = globalTable_.get();
    }
}

bool GifDecoder::setUpFrame(bool onScreen) {
    ZT_ASSERT(validHeader(header_), gifTexts::notGifHeader);
    frameWidth_ = descriptorWidth();
    frameHeight_ = descriptorHeight();
    interlaced_ = (descriptorFlags() & interlaceFlag) != 0;
    if (graphicControlSeen_) {
        transparent_ = (graphicControlFlags() & 1) != 0;
        transparentIndex_ = graphicControlTransparentIndex();
    } else {
        // Without a graphic control extension a non-zero background index is transparent.
        transparent_ = backgroundIndex() != 0;
        transparentIndex_ = backgroundIndex();
    }
    // The frame's left and top are never negative, so the screen keeps its top-left part.
    keptWidth_ = onScreen ? std::min<int32_t>(frameWidth_, screenWidth() - frameLeft()) : frameWidth_;
    // With a screen 100 high and a frame 50 high at top 80, 20 rows are kept. At top 120 the
    // result is -20, which the test below turns away.
    keptHeight_ = onScreen ? std::min<int32_t>(frameHeight_, screenHeight() - frameTop()) : frameHeight_;
    // A frame of width or height 0, or nothing of it on the screen, has no picture: its image data
    // is passed over.
    if (keptWidth_ < 1 || keptHeight_ < 1) return false;
    // Comes before the allocation, which is sized by these two numbers.
    checkPictureSize(keptWidth_, keptHeight_);
    // Computed in 64 bits because two 16-bit sides can pass the 32-bit range. A kept part of 10 by
    // 4 needs 50 bytes plus the slack.
    const int64_t size = (int64_t(keptHeight_) + 1) * keptWidth_ + GifLzwReader::writeSlack;
    pixelIndices_.reset(new uint8_t[static_cast<std::size_t>(size)]);
    std::vector<Color>& entries = activeTable_->entries();
    // The index can miss only when the table is empty, as after clear; every index then answers
    // transparentColor anyway.
    if (transparent_ && transparentIndex_ < entries.size()) {
        savedColor_ = entries[transparentIndex_];
        savedTable_ = activeTable_;
        // Drops the alpha and keeps the colour: 0xFFFF0000 becomes 0x00FF0000. The global table
        // serves later frames too, where this index may be opaque, hence the saved copy.
        entries[transparentIndex_] &= 0x00FFFFFF;
    }
    return true;
}

void GifDecoder::restoreTransparentEntry() {
    // No saved table means nothing was changed, so a repeated call does nothing. Otherwise this
    // must run before setUpFrame replaces transparentIndex_ and before the local table is read
    // again, or the old colour would land in the wrong entry or table.
    if (!savedTable_) return;
    std::vector<Color>& entries = savedTable_->entries();
    if (transparentIndex_ < entries.size()) entries[transparentIndex_] = savedColor_;
    savedTable_ = nullptr;
}

bool GifDecoder::decodeImageData(Stream& stream) {
    uint8_t m = 0;
    if (stream.read(&m, 0, 0, 1) != 1) return false;
    // A larger code size has no code table: the data fails as if it had run out.
    if (m > GifLzwReader::maxMinimumCodeSize) {
        GifLzwReader::skipSubBlocks(stream);
        return false;
    }
    lzw_.begin(m);
    // Counts the whole frame, not the kept part: the data holds every pixel, and those outside
    // must be decoded to reach the ones inside.
    const int64_t count = int64_t(frameWidth_) * frameHeight_;
    GifLzwReader::Result result;
    if (keptWidth_ == frameWidth_ && keptHeight_ == frameHeight_) {
        result = lzw_.readIndices(stream, pixelIndices_.get(), count);
    } else {
        // Rows in stream order are kept when they land above the kept height; kept in that order,
        // they are the rows of a frame keptHeight_ high, interlaced or not.
        std::vector<uint8_t> keepRow(static_cast<std::size_t>(frameHeight_));
        int32_t r = 0;
        // For an interlaced frame 8 high with 3 rows kept, the stream order 0, 4, 2, 6, 1, 3, 5, 7
        // gives the flags 1, 0, 1, 0, 1, 0, 0, 0. The kept rows arrive as 0, 2, 1, which is the
        // interlaced order of a frame 3 high.
        forEachRowInStreamOrder(frameHeight_, [&](int32_t y) { keepRow[r++] = y < keptHeight_; });
        GifIndexWindow window{pixelIndices_.get(), frameWidth_, keptWidth_, keepRow.data()};
        result = lzw_.readIndices(stream, window, count);
    }
    if (result == GifLzwReader::Result::exhausted) {
        // The callback's wish to stop has no effect at this point.
        bool ignored = true;
        reportProgress(1, streamPercent(stream), false, {}, {}, ignored);
    }
    // The rest of the data is passed over here, so that no byte of it is taken for a block.
    lzw_.skipRemainingSubBlocks(stream);
    return result == GifLzwReader::Result::complete;
}

bool GifDecoder::decodeFrame(Stream& stream, Ref<Bitmap>& picture, bool onScreen) {
    frameComplete_ = false;
    if (!setUpFrame(onScreen)) {
        // The byte before the sub-blocks is the minimum code size. Passing over both leaves the
        // stream at the next block, and picture is left untouched.
        skipBytes(stream, 1);
        GifLzwReader::skipSubBlocks(stream);
        return false;
    }
    // Created before decoding, so that the caller holds a picture of the kept size even when the
    // data fails.
    picture = Bitmap::create(keptWidth_, keptHeight_, bgra32Format);
    if (!decodeImageData(stream)) return false;
    frameComplete_ = renderFrame(*picture);
    return frameComplete_;
}

template <typename Visit> void GifDecoder::forEachRowInStreamOrder(int32_t height, Visit visit) const {
    if (!interlaced_) {
        for (int32_t y = 0; y < height; ++y) visit(y);
        return;
    }
    // A height of 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9: each row once.
    static constexpr int32_t passStart[4] = {0, 4, 2, 1};
    static constexpr int32_t passStep[4] = {8, 8, 4, 2};
    for (int32_t pass = 0; pass < 4; ++pass)
        for (int32_t y = passStart[pass]; y < height; y += passStep[pass]) visit(y);
}

bool GifDecoder::renderFrame(Bitmap& picture) {
    ZT_ASSERT(pixelIndices_ && picture.width() >= keptWidth_ && picture.height() >= keptHeight_ &&
                  picture.bytesPerPixel() == 4,
              gifTexts::renderTarget);
    // All 256 possible index values get a colour up front, so the pixel loop needs no bounds test.
    Color palette[256];
    for (int32_t i = 0; i < 256; ++i) palette[i] = activeTable_->at(static_cast<uint8_t>(i));
    const uint8_t* source = pixelIndices_.get();
    // The indices lie row after row in stream order, so source simply moves on while y jumps; this
    // is what undoes the interlacing. The height must be the kept one, as that is how many rows
    // the buffer holds.
    forEachRowInStreamOrder(keptHeight_, [&](int32_t y) {
        uint32_t* row = picture.row32(y);
        for (int32_t x = 0; x < keptWidth_; ++x) row[x] = palette[source[x]];
        source += keptWidth_;
    });
    return true;
}

void GifDecoder::load(Stream& stream, Ref<Bitmap>& picture) {
    picture = nullptr;
    frameComplete_ = false;
    animated_ = false;
    loopCount_ = 1;
    hasLoopExtension_ = false;
    graphicControlSeen_ = false;
    transparent_ = false;
    // Dropped without giving the colour back, since both tables are emptied next.
    savedTable_ = nullptr;
    localTable_->clear();
    globalTable_->clear();
    activeTable_ = globalTable_.get();
    pixelIndices_.reset();
    // Bytes read ahead belong to the previous load's stream and positions.
    skipBufferCount_ = 0;

    bool go = true;
    reportProgress(0, 0, false, {}, {}, go);
    if (!go) return;
    stream.seek(0);
    stream.readExact(header_, sizeof(header_));
    reportProgress(1, streamPercent(stream), false, {}, {}, go);
    if (!go) return;
    // The global table directly follows the 13 header bytes, so it must be read before the search
    // for blocks.
    if (header_[10] & tableFlag) globalTable_->read(stream, tableEntries(header_[10]));

    bool decoded = false;
    for (;;) {
        const int32_t block = nextImageOrTrailer(stream);
        if (block != imageIntroducer || decoded) {
            // Stand before the trailer or the second image, so that the next frame search finds it.
            if (block == imageIntroducer) animated_ = true;
            // At the end of the data no introducer was read, so there is nothing to step back
            // over.
            if (block != endOfData) skipBytes(stream, -1);
            break;
        }
        readDescriptor(stream, true);
        // A failed first frame ends the load without the stage 2 report.
        if (!decodeFrame(stream, picture, false)) return;
        decoded = true;
        // The loop extension has already marked the file as animated, so no search for a second
        // image is needed to find out.
        if (animated_) break;
    }
    reportProgress(2, 100, false, {0, 0, frameWidth_, frameHeight_}, {}, go);
}

bool GifDecoder::decodeNextFrame(Stream& stream, Ref<Bitmap>& picture) {
    if (!findNextFrame(stream, picture)) return false;
    return decodeFrame(stream, picture, false);
}

bool GifDecoder::decodeNextFrameOnScreen(Stream& stream, Ref<Bitmap>& picture) {
    if (!findNextFrame(stream, picture)) return false;
    // Taken from the descriptor, not from the decoding result, so a caller can go on past a
    // damaged or off-screen frame. A 10 by 10 frame at left 200 on a screen 100 wide gives true
    // and a null picture.
    const bool sized = descriptorWidth() >= 1 && descriptorHeight() >= 1;
    decodeFrame(stream, picture, true);
    return sized;
}

bool GifDecoder::findNextFrame(Stream& stream, Ref<Bitmap>& picture) {
    picture = nullptr;
    frameComplete_ = false;
    pixelIndices_.reset();
    // Has to come before readDescriptor, which may refill the table that was changed.
    restoreTransparentEntry();
    // Only an extension met by the search below counts for this frame; the bytes of the last one
    // stay readable.
    graphicControlSeen_ = false;
    if (nextImageOrTrailer(stream) != imageIntroducer) return false;
    readDescriptor(stream, true);
    return true;
}

bool GifDecoder::readNextImageDescriptor(Stream& stream) {
    graphicControlSeen_ = false;
    if (nextImageOrTrailer(stream) != imageIntroducer) return false;
    readDescriptor(stream, false);
    return skipImageData(stream);
}

bool GifDecoder::skipImageData(Stream& stream) {
    skipBytes(stream, 1);
    const int64_t position = stream.position();
    int64_t offset = 0;
    // The previous skip put the stream back just after its image, though the buffer reaches
    // further. With a buffer of 4096 bytes from 1000 and the position at 1500, offset becomes 500
    // and the stream moves to 5096, where the next read continues.
    if (skipBufferCount_ > 0 && position >= skipBufferStart_ && position - skipBufferStart_ < skipBufferCount_) {
        // The data was read ahead by the previous skip: go on in the buffer.
        offset = position - skipBufferStart_;
        stream.seek(skipBufferStart_ + skipBufferCount_);
    } else {
        skipBufferCount_ = 0;
    }
    for (;;) {
        while (offset < skipBufferCount_) {
            const uint8_t length = skipBuffer_[offset];
            if (length == 0) {
                stream.seek(skipBufferStart_ + offset + 1);
                return true;
            }
            // May pass the end of the buffer when a sub-block straddles it: offset 4000 with
            // length 200 gives 4201, and the subtraction below makes that 105 in the next 4096
            // bytes.
            offset += length + 1;
        }
        offset -= skipBufferCount_;
        skipBufferStart_ = stream.position();
        skipBufferCount_ = stream.read(skipBuffer_, sizeof(skipBuffer_) - 1, 0, sizeof(skipBuffer_));
        // The data ended before the zero length that closes the image.
        if (skipBufferCount_ == 0) return false;
    }
}

} // namespace zt
