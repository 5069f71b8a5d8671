/*
 * Reads the chunks of a PNG stream into typed objects and writes such objects back.
 * PngImage::loadFromStream checks the signature, reads the length and type of each chunk, has
 * createPngChunk build the class registered for the type, and lets the object load its data. The
 * header comes first because other chunks reach its colour type and colour table through the
 * owner; the gamma tables sit in the image. On saving, a chunk puts its fields into data, and
 * writePngChunk frames them. startPngChunkModule must run before loading, or even IHDR is refused
 * as unknown.
 */
#include "imaging/png/png_chunks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "host/gdi/gdi.h"
#include "imaging/imaging_constants.h"
#include "imaging/pictures/picture_limits.h"
#include "imaging/png/png_compression.h"
#include "imaging/png/png_errors.h"

namespace zt {

namespace {

constexpr PngChunkType typeIHDR{'I', 'H', 'D', 'R'};
constexpr PngChunkType typeIDAT{'I', 'D', 'A', 'T'};
constexpr PngChunkType typeIEND{'I', 'E', 'N', 'D'};

// Chunk data is read in pieces so that a length field claiming more than the stream holds
// allocates only what actually arrives.
constexpr uint32_t dataPiece = 1 << 16;

// Kept inside a function so that the list exists from the first call on, even if a registration
// runs during static initialisation.
std::vector<PngChunkClass>& chunkClasses() {
    static std::vector<PngChunkClass> classes;
    return classes;
}

// Gives a chunk class a plain function to store in its PngChunkClass. The caller owns the object
// returned.
template <typename T> PngChunk* createChunk(PngImage* owner) {
    return new T(owner);
}

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void putBigEndian32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The pairs the PNG standard allows: 0 is grey, 2 colour, 3 palette, 4 grey with alpha, 6 colour
// with alpha. Palette indices stop at 8 bits because a palette has at most 256 entries.
bool validDepth(uint8_t colorType, uint8_t depth) {
    switch (colorType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

} // namespace

// The length field counts the data alone. The CRC covers type and data but not the length; it
// starts with all bits set, runs over both parts in turn and is written inverted.
void writePngChunk(Stream& stream, const PngChunkType& type, const uint8_t* data, uint32_t size) {
    stream.writeUInt32BigEndian(size);
    const auto* typeBytes = reinterpret_cast<const uint8_t*>(type.data());
    stream.writeExact(typeBytes, 4);
    stream.writeExact(data, static_cast<int32_t>(size));
    uint32_t crc = pngCrc32(0xFFFFFFFF, typeBytes, 4);
    crc = pngCrc32(crc, data, size);
    stream.writeUInt32BigEndian(~crc);
}

// ---- base chunk

const PngChunkClass& genericPngChunkClass() {
    // One shared object, because its address is what tells a chunk of unknown type from the
    // others.
    static const PngChunkClass generic{{0, 0, 0, 0}, createChunk<PngChunk>};
    return generic;
}

const PngChunkClass& PngChunk::chunkClass() const {
    return genericPngChunkClass();
}

// Reads the data piece by piece, then the four CRC bytes, which leaves the stream at the next
// chunk's length. A count of 150000 arrives as 65536, 65536 and 18928 bytes. data is kept one byte
// longer than size, so it has storage even for an empty chunk.
void PngChunk::readData(Stream& stream, uint32_t count) {
    data.clear();
    size = 0;
    while (size < count) {
        const uint32_t piece = std::min(count - size, dataPiece);
        data.resize(std::size_t(size) + piece + 1);
        const int32_t got = stream.readFully(data.data() + size, static_cast<int32_t>(piece));
        size += static_cast<uint32_t>(std::max(got, 0));
        if (got < static_cast<int32_t>(piece)) break;
    }
    data.resize(std::size_t(size) + 1);
    // A chunk cut off before its CRC fails here with the stream's read error.
    stream.readUInt32BigEndian();
}

// size leaves out the zero byte added at the end, in line with readData.
void PngChunk::setData(const uint8_t* bytes, std::size_t count) {
    data.assign(bytes, bytes + count);
    data.push_back(0);
    size = static_cast<uint32_t>(count);
}

bool PngChunk::loadFromStream(Stream& stream, const PngChunkType&, uint32_t count) {
    readData(stream, count);
    return true;
}

bool PngChunk::saveToStream(Stream& stream) {
    writePngChunk(stream, type, data.data(), size);
    return true;
}

// Compares addresses, so chunkClass() has to return the same object for all chunks of a class.
void PngChunk::requireSameClass(const PngChunk& other) const {
    if (&other.chunkClass() != &chunkClass()) throw PngNotAssignable();
}

void PngChunk::assignFrom(const PngChunk& other) {
    type = other.type;
    size = other.size;
    data = other.data;
}

// ---- IHDR

const PngChunkClass PngHeaderChunk::chunkType{typeIHDR, createChunk<PngHeaderChunk>};

PngHeaderChunk::~PngHeaderChunk() {
    releaseImage();
}

// Bits per pixel in the bitmap, not in the file. Types 2 and 6 take 24, as alpha is held apart in
// imageAlpha, and samples of 16 bits are held in 8.
int32_t PngHeaderChunk::storedBits() const {
    if (colorType == 2 || colorType == 6) return 24;
    return bitDepth == 16 ? 8 : bitDepth;
}

// The context goes first because GDI does not delete a bitmap that is still selected into one.
// imageData points into the memory of the DIB section, so it has to be cleared along with the
// handle.
void PngHeaderChunk::releaseImage() {
    deleteCompatibleContext(std::exchange(deviceContext, nullptr));
    deleteGdiLikeObject(std::exchange(imageHandle, nullptr));
    imageData = nullptr;
    imageAlpha = {};
    bytesPerRow = 0;
    imageDataWritten = false;
}

// Builds an empty bitmap for the current header fields. Width and height can each be 65535, whose
// product does not fit 32 bits, so the pixel count is taken in 64 bits.
void PngHeaderChunk::prepareImage() {
    releaseImage();
    owner->dropPalette();
    // This also empties the colour table, so anything that fills it must run after this method.
    bitmapInfo = {};
    // The size fields come from the file: refuse a picture past the cap before allocating.
    if (int64_t(width) * height > maxPicturePixels) throw PngSizeTooLarge();
    const int32_t bits = storedBits();
    hasPalette = colorType != 2 && colorType != 6;
    // DIB rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits need 15 bytes and occupy
    // 16.
    bytesPerRow = static_cast<int32_t>(host::dibStride(width, bits));
    bitmapInfo.header.size = 40;
    bitmapInfo.header.width = static_cast<int32_t>(width);
    // A positive height makes the DIB bottom-up, which scanline allows for.
    bitmapInfo.header.height = static_cast<int32_t>(height);
    bitmapInfo.header.planes = 1;
    bitmapInfo.header.bitCount = static_cast<uint16_t>(bits);
    // One byte per pixel, top row first and without row padding, unlike the bitmap.
    if (colorType == 4 || colorType == 6) imageAlpha.assign(std::size_t(width) * height, 0);
    deviceContext = createCompatibleContext();
    imageHandle = createDibSection(deviceContext, bitmapInfo, 0, &imageData);
}

bool PngHeaderChunk::loadFromStream(Stream& stream, const PngChunkType& t, uint32_t count) {
    PngChunk::loadFromStream(stream, t, count);
    // The fields take 13 bytes: two 4-byte numbers and five single bytes. The checks come before
    // prepareImage, so a header refused here allocates no bitmap.
    if (size < 13) throw PngHeaderTooShort();
    width = bigEndian32(data.data());
    height = bigEndian32(data.data() + 4);
    bitDepth = data[8];
    colorType = data[9];
    compressionMethod = data[10];
    filterMethod = data[11];
    interlaceMethod = data[12];
    if (width > 65535 || height > 65535) throw PngSizeTooLarge();
    if (compressionMethod != 0) throw PngUnknownCompression();
    if (interlaceMethod > 1) throw PngUnknownInterlace();
    if (!validDepth(colorType, bitDepth)) throw PngInvalidFormat();
    // saveToStream takes the interlace method from the owner, so loading has to hand it over.
    owner->interlaceMethod = interlaceMethod;
    prepareImage();
    return true;
}

bool PngHeaderChunk::saveToStream(Stream& stream) {
    uint8_t bytes[13];
    putBigEndian32(bytes, width);
    putBigEndian32(bytes + 4, height);
    // Rows of depth 2 are held and encoded with 2 bits per pixel, so the header says 2.
    bytes[8] = bitDepth;
    bytes[9] = colorType;
    bytes[10] = compressionMethod;
    bytes[11] = filterMethod;
    bytes[12] = owner->interlaceMethod;
    setData(bytes, 13);
    return PngChunk::saveToStream(stream);
}

void PngHeaderChunk::assignFrom(const PngChunk& other) {
    requireSameClass(other);
    const auto& source = static_cast<const PngHeaderChunk&>(other);
    width = source.width;
    height = source.height;
    bitDepth = source.bitDepth;
    colorType = source.colorType;
    compressionMethod = source.compressionMethod;
    filterMethod = source.filterMethod;
    interlaceMethod = source.interlaceMethod;
    // Makes a bitmap of its own instead of sharing handles. The fields copied above give it the
    // same row size as the source, so the pixels can be copied in one block.
    prepareImage();
    if (imageData && source.imageData) std::memcpy(imageData, source.imageData, std::size_t(bytesPerRow) * height);
    imageDataWritten = true;
    imageAlpha = source.imageAlpha;
    // Comes after prepareImage, which has emptied the colour table.
    std::memcpy(bitmapInfo.colors, source.bitmapInfo.colors, sizeof bitmapInfo.colors);
}

// ---- PLTE

const PngChunkClass PngPaletteChunk::chunkType{{'P', 'L', 'T', 'E'}, createChunk<PngPaletteChunk>};

bool PngPaletteChunk::loadFromStream(Stream& stream, const PngChunkType& t, uint32_t length) {
    PngChunk::loadFromStream(stream, t, length);
    // An entry has three bytes and there are at most 256 entries, 768 bytes in all.
    if (size % 3 != 0 || size > 768) throw PngInvalidChunkSize();
    count = size / 3;
    // The colours go into the header's bitmapInfo, blue first, while the file has red first. They
    // pass through the gamma table as it stands now, so a gAMA chunk affects the palette only when
    // it was loaded earlier.
    auto& colors = owner->header().bitmapInfo.colors;
    const auto& gamma = owner->gammaTable;
    for (uint32_t i = 0; i < this->count; ++i)
        colors[i] = {gamma[data[i * 3 + 2]], gamma[data[i * 3 + 1]], gamma[data[i * 3]], 0};
    return true;
}

bool PngPaletteChunk::saveToStream(Stream& stream) {
    const auto& colors = owner->header().bitmapInfo.colors;
    // Undoes the gamma applied on loading. Where several levels were mapped to one, the highest of
    // them comes back, so saved bytes can differ from the loaded ones.
    const auto& inverse = owner->inverseGammaTable;
    Bytes bytes(std::size_t(count) * 3);
    for (uint32_t i = 0; i < count && i < 256; ++i) {
        bytes[i * 3] = inverse[colors[i].red];
        bytes[i * 3 + 1] = inverse[colors[i].green];
        bytes[i * 3 + 2] = inverse[colors[i].blue];
    }
    setData(bytes.data(), bytes.size());
    return PngChunk::saveToStream(stream);
}

void PngPaletteChunk::assignFrom(const PngChunk& other) {
    requireSameClass(other);
    // The colours belong to the header chunk, whose own assignFrom copies them, so the count is
    // enough here.
    count = static_cast<const PngPaletteChunk&>(other).count;
}

// ---- tRNS

const PngChunkClass PngTransparencyChunk::chunkType{{'t', 'R', 'N', 'S'}, createChunk<PngTransparencyChunk>};

bool PngTransparencyChunk::loadFromStream(Stream& stream, const PngChunkType& t, uint32_t count) {
    PngChunk::loadFromStream(stream, t, count);
    if (size > 256) throw PngInvalidChunkSize();
    // Entries beyond the end of the chunk are opaque: a chunk of 3 bytes leaves entries 3 to 255
    // at 255.
    alphaTable.fill(255);
    std::memcpy(alphaTable.data(), data.data(), size);
    const uint8_t colorType = owner->header().colorType;
    if (colorType == 0 || colorType == 2) {
        bitTransparency = true;
    } else if (colorType == 3) {
        // Exactly one entry other than 255 counts as bit transparency. Alphas 0, 255, 255 set the
        // flag and transparencyMode answers 1; alphas 0, 128, 255 leave it off and the answer is
        // 2.
        const auto partial =
            std::count_if(alphaTable.begin(), alphaTable.begin() + size, [](uint8_t a) { return a != 255; });
        bitTransparency = partial == 1;
    }
    return true;
}

bool PngTransparencyChunk::saveToStream(Stream& stream) {
    // Takes the bytes from alphaTable so that changes to the table are saved, at the length the
    // chunk already has.
    if (size <= 256) std::memcpy(data.data(), alphaTable.data(), size);
    return PngChunk::saveToStream(stream);
}

void PngTransparencyChunk::assignFrom(const PngChunk& other) {
    requireSameClass(other);
    const auto& source = static_cast<const PngTransparencyChunk&>(other);
    alphaTable = source.alphaTable;
    bitTransparency = source.bitTransparency;
    // Brings over size and data, which saveToStream needs to write the table at the same length.
    PngChunk::assignFrom(other);
}

// ---- gAMA

const PngChunkClass PngGammaChunk::chunkType{{'g', 'A', 'M', 'A'}, createChunk<PngGammaChunk>};

// Needs at least 4 bytes in data, which loadFromStream and setValue ensure.
uint32_t PngGammaChunk::value() const {
    return bigEndian32(data.data());
}

void PngGammaChunk::setValue(uint32_t value) {
    uint8_t bytes[4];
    putBigEndian32(bytes, value);
    setData(bytes, 4);
}

bool PngGammaChunk::loadFromStream(Stream& stream, const PngChunkType& t, uint32_t count) {
    PngChunk::loadFromStream(stream, t, count);
    // A chunk of another length falls back to initialValue. A value of 0 is kept but not applied,
    // as setGamma divides by it.
    if (size != 4) setData(initialValue, 4);
    if (value() != 0) owner->setGamma(value());
    return true;
}

bool PngGammaChunk::saveToStream(Stream& stream) {
    setValue(value());
    return PngChunk::saveToStream(stream);
}

void PngGammaChunk::assignFrom(const PngChunk& other) {
    requireSameClass(other);
    setValue(static_cast<const PngGammaChunk&>(other).value());
}

// ---- IDAT (the pixel data codec does the work) and IEND

const PngChunkClass PngImageDataChunk::chunkType{typeIDAT, createChunk<PngImageDataChunk>};
const PngChunkClass PngEndChunk::chunkType{typeIEND, createChunk<PngEndChunk>};

// ---- tIME

const PngChunkClass PngTimeChunk::chunkType{{'t', 'I', 'M', 'E'}, createChunk<PngTimeChunk>};

bool PngTimeChunk::loadFromStream(Stream& stream, const PngChunkType& t, uint32_t count) {
    PngChunk::loadFromStream(stream, t, count);
    // The year is big-endian and the other five fields are single bytes. With another size the
    // fields keep the values they had.
    if (size == 7) {
        year = static_cast<uint16_t>(data[0] << 8 | data[1]);
        month = data[2];
        day = data[3];
        hour = data[4];
        minute = data[5];
        second = data[6];
    }
    return true;
}

bool PngTimeChunk::saveToStream(Stream& stream) {
    const uint8_t bytes[7] = {uint8_t(year >> 8), uint8_t(year), month, day, hour, minute, second};
    setData(bytes, 7);
    return PngChunk::saveToStream(stream);
}

void PngTimeChunk::assignFrom(const PngChunk& other) {
    requireSameClass(other);
    const auto& source = static_cast<const PngTimeChunk&>(other);
    year = source.year;
    month = source.month;
    day = source.day;
    hour = source.hour;
    minute = source.minute;
    second = source.second;
}

// ---- tEXt and zTXt

const PngChunkClass PngTextChunk::chunkType{{'t', 'E', 'X', 't'}, createChunk<PngTextChunk>};
const PngChunkClass PngCompressedTextChunk::chunkType{{'z', 'T', 'X', 't'}, createChunk<PngCompressedTextChunk>};

bool PngTextChunk::loadFromStream(Stream& stream, const PngChunkType& t, uint32_t count) {
    PngChunk::loadFromStream(stream, t, count);
    if (size > 2) {
        const auto* begin = reinterpret_cast<const char*>(data.data());
        const auto* end = begin + size;
        // The search stays within size, so the extra byte behind the data is not taken for the
        // separator. The 8 bytes of "Title", a zero and "Hi" give keyword Title and text Hi.
        // Without a zero everything becomes the keyword and the text is empty.
        const auto* zero = std::find(begin, end, '\0');
        keyword.assign(begin, zero);
        text = zero == end ? AnsiString() : AnsiString(zero + 1, end);
    }
    return true;
}

bool PngTextChunk::saveToStream(Stream& stream) {
    Bytes bytes(keyword.begin(), keyword.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), text.begin(), text.end());
    setData(bytes.data(), bytes.size());
    return PngChunk::saveToStream(stream);
}

void PngTextChunk::assignFrom(const PngChunk& other) {
    // A cast instead of requireSameClass lets plain and compressed text chunks be assigned to each
    // other. The receiver keeps its own type.
    const auto* source = dynamic_cast<const PngTextChunk*>(&other);
    if (!source) throw PngNotAssignable();
    keyword = source->keyword;
    text = source->text;
}

bool PngCompressedTextChunk::loadFromStream(Stream& stream, const PngChunkType& t, uint32_t count) {
    PngTextChunk::loadFromStream(stream, t, count);
    if (size > 3) {
        // The base class has put the still compressed bytes into text, so they are dropped first.
        text.clear();
        // With a keyword of 4 letters the separator is byte 4, the method byte 5 and the
        // compressed data starts at 6. An unknown method or failed inflation leaves the text empty
        // but keeps the keyword.
        const std::size_t methodAt = keyword.size() + 1;
        if (methodAt < size && data[methodAt] == 0) {
            const std::size_t start = methodAt + 1;
            // The limit caps the memory that a small chunk can expand into.
            auto inflated = inflateToMemory(data.data() + start, size - start, pngTexts::maxCompressedTextSize);
            if (inflated.ok) text.assign(inflated.bytes.begin(), inflated.bytes.end());
        }
    }
    return true;
}

bool PngCompressedTextChunk::saveToStream(Stream& stream) {
    // The conditional yields a temporary string, and binding it to this reference keeps it alive
    // until the function ends.
    const AnsiString& plain = text.empty() ? AnsiString(pngTexts::emptyCompressedText) : text;
    auto packed =
        deflateToMemory(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), owner->compressionLevel);
    Bytes bytes(keyword.begin(), keyword.end());
    bytes.push_back(0);
    // This second zero is the compression method, deflate; the first one ends the keyword.
    bytes.push_back(0);
    bytes.insert(bytes.end(), packed.bytes.begin(), packed.bytes.end());
    setData(bytes.data(), bytes.size());
    return PngChunk::saveToStream(stream);
}

// ---- the image

PngImage::PngImage() {
    clearChunks();
}

PngImage::~PngImage() {
    chunks.clear();
    dropPalette();
}

// Clears the handle in the same step, so that later calls, such as those from prepareImage and the
// destructor, do not delete one palette twice.
void PngImage::dropPalette() {
    deleteGdiLikeObject(std::exchange(paletteHandle, nullptr));
}

// Resets gamma along with the chunks, or the gamma of one picture would alter the palette of the
// next. The constructor relies on this to fill the tables.
void PngImage::clearChunks() {
    for (int i = 0; i < 256; ++i) gammaTable[i] = inverseGammaTable[i] = static_cast<uint8_t>(i);
    gammaIsIdentity_ = true;
    chunks.clear();
}

// value is the gamma times 100000, as in the gAMA chunk, and must not be 0. If its product with
// displayGamma is 0.5, the exponent is 2: level 128 becomes 255 * (128 / 255)^2 = 64.25, stored as
// 64.
void PngImage::setGamma(uint32_t value) {
    const double exponent = 1.0 / (value / 100000.0 * pngTexts::displayGamma);
    for (int i = 0; i < 256; ++i) {
        const double v = 255.0 * std::pow(i / 255.0, exponent);
        const auto level = static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
        gammaTable[i] = level;
        // Several levels can share a result, and the last one wins: with exponent 2, levels 0 to
        // 11 all give 0, so inverse entry 0 ends as 11. Entries that no level reaches keep their
        // former value.
        inverseGammaTable[level] = static_cast<uint8_t>(i);
    }
    gammaIsIdentity_ = true;
    for (int i = 0; i < 256 && gammaIsIdentity_; ++i) gammaIsIdentity_ = gammaTable[i] == i;
}

// Looks at the first chunk only; header() depends on that for its unchecked cast.
bool PngImage::hasHeader() const {
    return !chunks.empty() && dynamic_cast<const PngHeaderChunk*>(chunks.front().get()) != nullptr;
}

PngHeaderChunk& PngImage::header() const {
    if (!hasHeader()) throw PngHeaderMissing();
    return static_cast<PngHeaderChunk&>(*chunks.front());
}

uint32_t PngImage::width() const {
    return hasHeader() ? header().width : 0;
}
uint32_t PngImage::height() const {
    return hasHeader() ? header().height : 0;
}

// y counts from the top, but the bitmap stores the bottom row first: with height 3, y 0 is stored
// row 2. y must be below the height, because the subtraction is unsigned and would wrap.
uint8_t* PngImage::scanline(uint32_t y) const {
    const auto& h = header();
    return h.imageData + std::size_t(h.height - 1 - y) * h.bytesPerRow;
}

// Null for colour types without an alpha channel, so callers have to test the result.
uint8_t* PngImage::alphaScanline(uint32_t y) const {
    auto& h = header();
    if (h.colorType != 4 && h.colorType != 6) return nullptr;
    return h.imageAlpha.data() + std::size_t(y) * h.width;
}

// 0 stands for no transparency, 1 for the bit transparency of a tRNS chunk, and 2 for alpha given
// per pixel or per palette entry.
int PngImage::transparencyMode() const {
    const uint8_t colorType = header().colorType;
    const auto* transparency = findChunk<PngTransparencyChunk>();
    switch (colorType) {
    case 0:
    case 2:
        return transparency ? 1 : 0;
    case 3:
        return !transparency ? 0 : transparency->bitTransparency ? 1 : 2;
    case 4:
    case 6:
        return 2;
    default:
        return 0;
    }
}

void PngImage::loadFromStream(Stream& stream) {
    clearChunks();
    uint8_t signature[8];
    if (stream.readFully(signature, 8) != 8 || std::memcmp(signature, pngTexts::signature, 8) != 0)
        throw PngInvalidSignature();
    bool imageDataRead = false;
    for (int n = 1;; ++n) {
        uint8_t lengthBytes[4];
        // Running out of data here means that no IEND came, since IEND leaves the loop.
        if (stream.readFully(lengthBytes, 4) != 4) throw PngMissingEnd();
        const uint32_t length = bigEndian32(lengthBytes);
        PngChunkType type;
        stream.readExact(reinterpret_cast<uint8_t*>(type.data()), 4);
        if (n == 1 && type != typeIHDR) {
            chunks.clear();
            throw PngHeaderNotFirst();
        }
        const bool isImageData = type == typeIDAT;
        if ((isImageData && imageDataRead) || std::memcmp(type.data(), pngTexts::skippedChunkType, 4) == 0) {
            // Passes over the data and the 4 CRC bytes. The length is widened first so that the
            // sum is formed in 64 bits. Of several IDAT chunks only the first becomes an object.
            stream.seek(stream.position() + int64_t(length) + 4);
            continue;
        }
        imageDataRead = imageDataRead || isImageData;
        // The chunk joins the list before it loads. If loading throws, it stays there with those
        // read earlier.
        chunks.push_back(createPngChunk(this, type));
        PngChunk& chunk = *chunks.back();
        // PNG marks chunks that a reader must understand with an upper-case first letter, which
        // has bit 0x20 clear: 'I' is 0x49, 't' is 0x74. Unknown chunks with a lower-case letter
        // are kept as raw data.
        if (&chunk.chunkClass() == &genericPngChunkClass() && type[0] != 0 && (type[0] & 0x20) == 0)
            throw PngUnknownCriticalChunk();
        // A false answer ends loading without waiting for IEND, but the check for image data below
        // still applies.
        if (!chunk.loadFromStream(stream, type, length)) break;
        if (type == typeIEND) break;
    }
    if (!imageDataRead) throw PngNoImageData();
}

// ---- chunk classes

void registerPngChunkClass(const PngChunkClass& chunkClass) {
    // Stores a copy, so the argument need not outlive the call.
    chunkClasses().push_back(chunkClass);
}

std::unique_ptr<PngChunk> createPngChunk(PngImage* owner, const PngChunkType& type) {
    const PngChunkClass* found = &genericPngChunkClass();
    // The first match wins, so a class registered later for a type already in the list is not
    // reached.
    for (const auto& c : chunkClasses())
        if (c.type == type) {
            found = &c;
            break;
        }
    std::unique_ptr<PngChunk> chunk(found->create(owner));
    // Set here because a generic chunk has no type of its own; with it, the chunk is saved under
    // the letters it was read with.
    chunk->type = type;
    return chunk;
}

void startPngChunkModule() {
    for (const PngChunkClass* c :
         {&PngHeaderChunk::chunkType, &PngPaletteChunk::chunkType, &PngTransparencyChunk::chunkType,
          &PngGammaChunk::chunkType, &PngImageDataChunk::chunkType, &PngEndChunk::chunkType, &PngTimeChunk::chunkType,
          &PngTextChunk::chunkType, &PngCompressedTextChunk::chunkType})
        registerPngChunkClass(*c);
}

void stopPngChunkModule() {
    // From here on each type resolves to the generic class until classes are registered again.
    chunkClasses() = {};
}

} // namespace zt
