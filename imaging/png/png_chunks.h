#pragma once
// The PNG file model: a PngImage is the list of its chunks, one class per understood chunk
// type and a generic class for the others; the header chunk holds the decoded pixels.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "imaging/png/png_shim.h"

namespace zt {

class PngImage;
class PngChunk;

using PngChunkType = std::array<char, 4>;

struct PngChunkClass {
    PngChunkType type;
    PngChunk* (*create)(PngImage* owner);
};

// Filter types a writer may use, as bits of PngImage::filters.
enum PngFilterBit : uint8_t {
    pngFilterNone = 1,
    pngFilterSub = 2,
    pngFilterUp = 4,
    pngFilterAverage = 8,
    pngFilterPaeth = 16,
};

class PngChunk {
public:
    explicit PngChunk(PngImage* image)
        : owner(image) {}
    virtual ~PngChunk() = default;
    PngChunk(const PngChunk&) = delete;
    PngChunk& operator=(const PngChunk&) = delete;

    // The class this chunk belongs to; the generic class has an all-zero type.
    virtual const PngChunkClass& chunkClass() const;
    // Reads size data bytes and the CRC; false stops the file's reading.
    virtual bool loadFromStream(Stream& stream, const PngChunkType& type, uint32_t size);
    // Writes length, type, data and CRC.
    virtual bool saveToStream(Stream& stream);
    virtual void assignFrom(const PngChunk& other);

    Bytes data;
    uint32_t size = 0;
    PngImage* owner;
    PngChunkType type{};

protected:
    void readData(Stream& stream, uint32_t count);
    void setData(const uint8_t* bytes, std::size_t count);
    // Raises PngNotAssignable unless other is of this chunk's class.
    void requireSameClass(const PngChunk& other) const;
};

class PngHeaderChunk : public PngChunk {
public:
    explicit PngHeaderChunk(PngImage* image)
        : PngChunk(image) {}
    ~PngHeaderChunk() override;
    static const PngChunkClass chunkType;
    const PngChunkClass& chunkClass() const override { return chunkType; }
    bool loadFromStream(Stream& stream, const PngChunkType& type, uint32_t size) override;
    bool saveToStream(Stream& stream) override;
    void assignFrom(const PngChunk& other) override;

    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colorType = 0;
    uint8_t compressionMethod = 0;
    uint8_t filterMethod = 0;
    uint8_t interlaceMethod = 0;

    GdiLikeBitmapInfo bitmapInfo{};
    bool hasPalette = false;
    GdiLikeContext* deviceContext = nullptr;
    GdiLikeBitmap* imageHandle = nullptr;
    uint8_t* imageData = nullptr;
    // Colour types 4 and 6: width x height alpha bytes, top-down; empty otherwise.
    std::vector<uint8_t> imageAlpha;
    int32_t bytesPerRow = 0;
    // Whether imageData was written (decoded, copied or set) since it was made zeroed.
    bool imageDataWritten = false;

    // Bits per stored pixel: 24 for RGB and RGBA, 8 for 16-bit grey, the file's depth otherwise.
    int32_t storedBits() const;
    // Frees the old buffers and makes zeroed ones for the current fields.
    void prepareImage();

private:
    void releaseImage();
};

class PngPaletteChunk : public PngChunk {
public:
    using PngChunk::PngChunk;
    static const PngChunkClass chunkType;
    const PngChunkClass& chunkClass() const override { return chunkType; }
    bool loadFromStream(Stream& stream, const PngChunkType& type, uint32_t size) override;
    bool saveToStream(Stream& stream) override;
    void assignFrom(const PngChunk& other) override;
    uint32_t count = 0;
};

class PngTransparencyChunk : public PngChunk {
public:
    explicit PngTransparencyChunk(PngImage* image)
        : PngChunk(image) {
        alphaTable.fill(255);
    }
    static const PngChunkClass chunkType;
    const PngChunkClass& chunkClass() const override { return chunkType; }
    bool loadFromStream(Stream& stream, const PngChunkType& type, uint32_t size) override;
    bool saveToStream(Stream& stream) override;
    void assignFrom(const PngChunk& other) override;
    std::array<uint8_t, 256> alphaTable;
    bool bitTransparency = false;
};

class PngGammaChunk : public PngChunk {
public:
    explicit PngGammaChunk(PngImage* image)
        : PngChunk(image) {
        setData(initialValue, 4);
    }
    static const PngChunkClass chunkType;
    const PngChunkClass& chunkClass() const override { return chunkType; }
    bool loadFromStream(Stream& stream, const PngChunkType& type, uint32_t size) override;
    bool saveToStream(Stream& stream) override;
    void assignFrom(const PngChunk& other) override;
    uint32_t value() const;
    void setValue(uint32_t value);

private:
    static constexpr uint8_t initialValue[4] = {0, 0, 0, 1};
};

class PngImageDataChunk : public PngChunk {
public:
    using PngChunk::PngChunk;
    static const PngChunkClass chunkType;
    const PngChunkClass& chunkClass() const override { return chunkType; }
    bool loadFromStream(Stream& stream, const PngChunkType& type, uint32_t size) override;
    bool saveToStream(Stream& stream) override;
};

class PngEndChunk : public PngChunk {
public:
    using PngChunk::PngChunk;
    static const PngChunkClass chunkType;
    const PngChunkClass& chunkClass() const override { return chunkType; }
};

class PngTimeChunk : public PngChunk {
public:
    using PngChunk::PngChunk;
    static const PngChunkClass chunkType;
    const PngChunkClass& chunkClass() const override { return chunkType; }
    bool loadFromStream(Stream& stream, const PngChunkType& type, uint32_t size) override;
    bool saveToStream(Stream& stream) override;
    void assignFrom(const PngChunk& other) override;
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class PngTextChunk : public PngChunk {
public:
    using PngChunk::PngChunk;
    static const PngChunkClass chunkType;
    const PngChunkClass& chunkClass() const override { return chunkType; }
    bool loadFromStream(Stream& stream, const PngChunkType& type, uint32_t size) override;
    bool saveToStream(Stream& stream) override;
    void assignFrom(const PngChunk& other) override;
    AnsiString keyword;
    AnsiString text;
};

class PngCompressedTextChunk : public PngTextChunk {
public:
    using PngTextChunk::PngTextChunk;
    static const PngChunkClass chunkType;
    const PngChunkClass& chunkClass() const override { return chunkType; }
    bool loadFromStream(Stream& stream, const PngChunkType& type, uint32_t size) override;
    bool saveToStream(Stream& stream) override;
};

class PngImage {
public:
    PngImage();
    ~PngImage();
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    // Reads a whole PNG file; raises the Png errors and the stream's read errors.
    void loadFromStream(Stream& stream);
    // Gamma tables back to identity, every chunk freed.
    void clearChunks();

    // The first chunk as header; PngHeaderMissing when it is not one.
    PngHeaderChunk& header() const;
    bool hasHeader() const;
    uint32_t width() const;
    uint32_t height() const;

    // The first chunk of class T or of a class derived from it, or null.
    template <typename T> T* findChunk() const {
        for (const auto& chunk : chunks)
            if (auto* found = dynamic_cast<T*>(chunk.get())) return found;
        return nullptr;
    }

    // Top-down rows: the stored rows lie bottom-up.
    uint8_t* scanline(uint32_t y) const;
    // The alpha row of colour types 4 and 6, else null.
    uint8_t* alphaScanline(uint32_t y) const;
    // 0 none, 1 one transparent colour or entry, 2 partial alpha.
    int transparencyMode() const;

    // Rebuilds both gamma tables for a gAMA value (not 0).
    void setGamma(uint32_t value);
    bool gammaIsIdentity() const { return gammaIsIdentity_; }

    // The palette of grey and palette pictures as a shim palette, made on first use.
    GdiLikePalette* palette();
    // The colour at (x, y), red in the low byte; 0 outside the picture.
    uint32_t pixel(int32_t x, int32_t y);
    void setPixel(int32_t x, int32_t y, uint32_t color);

    std::array<uint8_t, 256> inverseGammaTable;
    GdiLikePalette* paletteHandle = nullptr;
    uint8_t filters = pngFilterSub;
    int compressionLevel = 7;
    uint32_t maxIdatSize = 65535;
    uint8_t interlaceMethod = 0;
    // Complete image data is inflated in one call; false inflates it row by row (which data
    // that ends early or is damaged always is), as the tests compare the two.
    bool inflateWholeData = true;
    std::vector<std::unique_ptr<PngChunk>> chunks;
    std::array<uint8_t, 256> gammaTable;

    void dropPalette();

private:
    bool gammaIsIdentity_ = true;
};

// Length, type, data and the complemented CRC-32 over type and data.
void writePngChunk(Stream& stream, const PngChunkType& type, const uint8_t* data, uint32_t size);

void registerPngChunkClass(const PngChunkClass& chunkClass);
// The chunk of the first registered class with that type, or a generic chunk.
std::unique_ptr<PngChunk> createPngChunk(PngImage* owner, const PngChunkType& type);
const PngChunkClass& genericPngChunkClass();

void startPngChunkModule();
void stopPngChunkModule();

} // namespace zt
