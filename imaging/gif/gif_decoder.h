#pragma once
// GifDecoder: reads GIF files (87a and 89a) one frame at a time into 32-bit pictures, and
// GifColorTable, the colour tables it reads. The first-frame loader, the frame strip and the
// animated pictures of playback all drive the decoder through this surface.
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "imaging/gif/gif_lzw.h"
#include "imaging/pictures/bitmap.h"

namespace zt {

class GifColorTable : public RefCountedObject {
public:
    static Ref<GifColorTable> create() { return Ref<GifColorTable>::adopt(new GifColorTable); }

    // Colours in the standard layout (blue in the low byte, alpha in the high one); the array
    // may be longer than count.
    std::vector<Color>& entries() { return entries_; }
    int32_t count() const { return count_; }
    // Appends one colour: an empty array grows to 16 entries, a full one doubles.
    void append(Color color);
    // Reads n entries of red, green, blue; below 256 entries the array is filled up to 256 with
    // transparentColor, so that every index answers a colour.
    void read(Stream& stream, int32_t n);
    void clear();
    // The colour of an index: transparentColor for an index the array does not hold.
    Color at(uint8_t index) const { return index < entries_.size() ? entries_[index] : transparentColor; }

private:
    GifColorTable() = default;
    std::vector<Color> entries_;
    int32_t count_ = 0;
};

class GifDecoder;

// Progress of a load: stage 0 starting, 1 running, 2 ending. Setting continueLoad to false
// ends GifDecoder::load at once.
using GifProgressCallback = void (*)(void* context, GifDecoder* decoder, int32_t stage, uint8_t percent, bool redraw,
                                     const Rect& rect, const String& message, bool& continueLoad);

class GifDecoder : public RefCountedObject {
public:
    static Ref<GifDecoder> create() { return Ref<GifDecoder>::adopt(new GifDecoder); }

    // Block introducers.
    static constexpr uint8_t imageIntroducer = 0x2C;
    static constexpr uint8_t extensionIntroducer = 0x21;
    static constexpr uint8_t trailer = 0x3B;

    // Calls the progress callback, when one is set, with redraw false and an empty message.
    virtual void reportProgress(int32_t stage, uint8_t percent, bool redraw, const Rect& rect, const String& message,
                                bool& continueLoad);
    // Reads from position 0 up to and including the first frame; picture is that frame, null
    // when the file has no image or its first image is of width or height 0. The stream is left before the next frame's
    // blocks: just after the first frame's data when the looping extension came before it, at the second image's
    // introducer when there is one, else at the trailer.
    virtual void load(Stream& stream, Ref<Bitmap>& picture);
    // True when the 13 bytes at the position are a GIF header; the position is put back.
    virtual bool isGifStream(Stream& stream);
    // Writes the current frame's pixel indices as colours into a picture of the frame's size (of
    // the part kept, for decodeNextFrameOnScreen).
    virtual bool renderFrame(Bitmap& picture);

    // Decodes the next image from the current position. False with a null picture at the
    // trailer, the end of the data or an image of width or height 0; false with a transparent
    // picture when its data fails.
    bool decodeNextFrame(Stream& stream, Ref<Bitmap>& picture);
    // As decodeNextFrame, but only the part of the image that the logical screen shows is kept:
    // the picture is the frame's top-left part inside the screen, null when none of it is. The
    // data outside is decoded and dropped, so the work follows the screen, not the size a frame
    // declares. True when an image was found, its data decoded or not (a failed picture stays
    // transparent); false with a null picture at the trailer, the end of the data or an image of
    // width or height 0.
    bool decodeNextFrameOnScreen(Stream& stream, Ref<Bitmap>& picture);
    // Passes over the next image: its descriptor and the graphic-control bytes before it are
    // read, its colour table and data skipped. False at the trailer or the end of the data.
    bool readNextImageDescriptor(Stream& stream);
    // Whether the last frame decoded (by load or the decodeNext calls) had all its data and was
    // rendered: a frame whose data fails is transparent where the data ran out.
    bool frameComplete() const { return frameComplete_; }

    void setProgress(GifProgressCallback callback, void* context) {
        progressCallback_ = callback;
        progressContext_ = context;
    }

    bool animated() const { return animated_; }
    int32_t loopCount() const { return loopCount_; }
    bool hasLoopExtension() const { return hasLoopExtension_; }

    const uint8_t* header() const { return header_; }
    uint16_t screenWidth() const { return word(header_ + 6); }
    uint16_t screenHeight() const { return word(header_ + 8); }
    uint8_t backgroundIndex() const { return header_[11]; }

    const uint8_t* descriptor() const { return descriptor_; }
    uint16_t frameLeft() const { return word(descriptor_); }
    uint16_t frameTop() const { return word(descriptor_ + 2); }
    uint16_t descriptorWidth() const { return word(descriptor_ + 4); }
    uint16_t descriptorHeight() const { return word(descriptor_ + 6); }
    uint8_t descriptorFlags() const { return descriptor_[8]; }

    // The last graphic control extension read: block size, packed byte, delay (2 bytes),
    // transparent index, terminator.
    const uint8_t* graphicControl() const { return graphicControl_; }
    uint8_t graphicControlFlags() const { return graphicControl_[1]; }
    int32_t disposalMethod() const { return graphicControl_[1] >> 2 & 7; }
    uint16_t delay() const { return word(graphicControl_ + 2); }
    uint8_t graphicControlTransparentIndex() const { return graphicControl_[4]; }

    int32_t frameWidth() const { return frameWidth_; }
    int32_t frameHeight() const { return frameHeight_; }
    bool interlaced() const { return interlaced_; }
    bool transparent() const { return transparent_; }
    uint8_t transparentIndex() const { return transparentIndex_; }
    GifColorTable* globalTable() const { return globalTable_.get(); }
    GifColorTable* localTable() const { return localTable_.get(); }

protected:
    GifDecoder();
    void teardown() override;

private:
    static uint16_t word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
    static bool validHeader(const uint8_t* header);

    // What the block reader answers when no byte is left: the end of the data counts as the
    // trailer, but there is no trailer byte to stand before.
    static constexpr int32_t endOfData = -1;

    // The next block introducer, after handling extensions.
    int32_t nextBlock(Stream& stream);
    // nextBlock until an image, the trailer or the end of the data.
    int32_t nextImageOrTrailer(Stream& stream);
    void readApplicationExtension(Stream& stream);
    // The descriptor after the image introducer, and the frame's table: read and made active,
    // or (readTable false) passed over.
    void readDescriptor(Stream& stream, bool readTable);
    // Sets up the frame whose descriptor was read, keeping all of it or (onScreen) the part the
    // logical screen shows; false when that has width or height 0, which no picture can hold.
    bool setUpFrame(bool onScreen);
    // The kept part's picture, the frame's data decoded and, on success, rendered into it.
    bool decodeFrame(Stream& stream, Ref<Bitmap>& picture, bool onScreen);
    // The next image's descriptor and table, the previous frame's state put away; false at the
    // trailer or the end of the data.
    bool findNextFrame(Stream& stream, Ref<Bitmap>& picture);
    // visit(y) for the rows 0 .. height - 1 in the order the data holds them.
    template <typename Visit> void forEachRowInStreamOrder(int32_t height, Visit visit) const;
    bool decodeImageData(Stream& stream);
    bool skipImageData(Stream& stream);
    void restoreTransparentEntry();
    uint8_t streamPercent(Stream& stream);

    GifProgressCallback progressCallback_ = nullptr;
    void* progressContext_ = nullptr;
    bool animated_ = false;
    int32_t loopCount_ = 1;
    bool hasLoopExtension_ = false;
    bool frameComplete_ = false;
    uint8_t header_[13]{};
    uint8_t descriptor_[9]{};
    uint8_t graphicControl_[6]{};
    bool transparent_ = false;
    bool graphicControlSeen_ = false;
    // One index per pixel in stream order, with room for the LZW reader's word copies.
    std::unique_ptr<uint8_t[]> pixelIndices_;
    Ref<GifColorTable> localTable_;
    Ref<GifColorTable> globalTable_;
    GifColorTable* activeTable_ = nullptr;
    // The table whose transparent entry lost its alpha, to be given back before the next frame.
    GifColorTable* savedTable_ = nullptr;
    int32_t frameWidth_ = 0;
    int32_t frameHeight_ = 0;
    // The part of the frame whose indices are kept and rendered: all of it, or what the screen shows.
    int32_t keptWidth_ = 0;
    int32_t keptHeight_ = 0;
    bool interlaced_ = false;
    uint8_t transparentIndex_ = 0;
    Color savedColor_ = 0;
    uint8_t skipBuffer_[4096]{};
    int64_t skipBufferStart_ = 0;
    int64_t skipBufferCount_ = 0;
    GifLzwReader lzw_;
};

} // namespace zt
