/*
 * Builds GIF data in memory for the tests, well-formed or deliberately broken. The builder appends
 * each piece to one byte vector in call order and checks nothing, so the caller decides the order
 * and may leave pieces out. Pixel indices pass through a dictionary encoder whose codes are packed
 * into bits and then cut into length-prefixed sub-blocks. Lists of hand-picked codes join that
 * path after the encoder, with widths either tracked for them or given by the caller.
 */
#include "tests/imaging/gif/gif_test_files.h"

#include <map>
#include <stdexcept>

namespace zt::test {

namespace {

// Packs codes least significant bit first, across byte borders. The 3-bit codes 4 and 1 set bits 2
// and 3, which gives the byte 0x0C.
class BitWriter {
public:
    void put(int code, int bits) {
        for (int i = 0; i < bits; ++i) {
            // Each new byte starts as zero, so unused high bits of the last byte stay zero.
            if (count_ % 8 == 0) bytes_.push_back(0);
            if (code >> i & 1) bytes_.back() |= static_cast<uint8_t>(1 << count_ % 8);
            ++count_;
        }
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    std::size_t count_ = 0;
};

// Puts the code size byte first, then the chunks, each after its length. The length is one byte,
// so subBlockSize must be 1 to 255; zero would keep the loop from advancing. With 255, 300 packed
// bytes become chunks of 255 and 45.
Bytes subBlocks(int minimumCodeSize, const Bytes& packed, int subBlockSize, bool terminate) {
    Bytes out{static_cast<uint8_t>(minimumCodeSize)};
    for (std::size_t i = 0; i < packed.size(); i += subBlockSize) {
        std::size_t n = std::min<std::size_t>(subBlockSize, packed.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), packed.begin() + i, packed.begin() + i + n);
    }
    if (terminate) out.push_back(0);
    return out;
}

// Follows the code width a decoder reads each code with: a decoder adds a table entry for every
// code but the first after a clear, and widens codes when the next free entry reaches 2^width.
class CodeEmitter {
public:
    explicit CodeEmitter(int m)
        : m_(m) {
        reset();
    }
    void emit(int code) {
        // Written before any state changes: a clear code still has the width in force before it.
        writer_.put(code, width_);
        if (code == clear()) {
            reset();
            return;
        }
        // The first code has no predecessor to extend, so it makes no table entry.
        if (firstAfterClear_) {
            firstAfterClear_ = false;
            return;
        }
        // With m_ = 2, width 3 and next_ 6, the second and third codes after a clear raise next_
        // to 8, so the fourth is written with 4 bits. limit_ stops at 4096, which holds the width
        // at 12.
        if (next_ < 4096) ++next_;
        if (next_ >= limit_ && limit_ < 4096) {
            limit_ *= 2;
            ++width_;
        }
    }
    int clear() const { return 1 << m_; }
    const Bytes& bytes() const { return writer_.bytes(); }

private:
    void reset() {
        width_ = m_ + 1;
        limit_ = 2 << m_;
        next_ = (1 << m_) + 2;
        firstAfterClear_ = true;
    }
    int m_;
    int width_ = 0;
    int limit_ = 0;
    int next_ = 0;
    bool firstAfterClear_ = true;
    BitWriter writer_;
};

// Appends the rows in the order an interlaced file stores them: five rows come out as 0, 4, 2, 1,
// 3. The frame's indices must hold width * height entries in top-down order.
void reorderInterlaced(const GifFrame& frame, Bytes& out) {
    static const int start[4] = {0, 4, 2, 1};
    static const int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < frame.height; y += step[pass])
            out.insert(out.end(), frame.indices.begin() + y * frame.width,
                       frame.indices.begin() + (y + 1) * frame.width);
}

// Smallest size field whose table, 2 << bits entries, holds them all: 4 entries give 1, 5 give 2.
int tableBits(std::size_t entries) {
    int bits = 0;
    while ((2u << bits) < entries) ++bits;
    return bits;
}

} // namespace

// Greedy LZW: prefix is the code of the longest known string so far, and table maps a prefix and
// the following index to a code. Indices 1, 1, 1, 1 with code size 2 give the codes 4, 1, 6, 1, 5.
Bytes lzwImageData(const Bytes& indices, const LzwOptions& options) {
    const int m = options.minimumCodeSize;
    const int clear = 1 << m, end = clear + 1;
    CodeEmitter emitter(m);
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2, sinceClear = 0;
    emitter.emit(clear);
    auto restart = [&] {
        emitter.emit(clear);
        table.clear();
        next = clear + 2;
        sinceClear = 0;
    };
    if (!indices.empty()) {
        int prefix = indices[0];
        for (std::size_t i = 1; i < indices.size(); ++i) {
            const int k = indices[i];
            auto found = table.find({prefix, k});
            if (found != table.end()) {
                prefix = found->second;
                continue;
            }
            emitter.emit(prefix);
            ++sinceClear;
            if (next < 4096) table[{prefix, k}] = next++;
            // A clearEvery of 0 turns periodic clears off. Without clearWhenFull the full table
            // stays in use and gains no more entries.
            if ((options.clearEvery && sinceClear >= options.clearEvery) || (options.clearWhenFull && next == 4096))
                restart();
            // The index that ended the string starts the next one, also after a clear.
            prefix = k;
        }
        emitter.emit(prefix);
    }
    if (options.endCode) emitter.emit(end);
    return subBlocks(m, emitter.bytes(), options.subBlockSize, true);
}

// The caller sets every width, so codes can be written that disagree with the width a decoder
// expects.
Bytes packedCodes(int minimumCodeSize, const std::vector<std::pair<int, int>>& codes, int subBlockSize,
                  bool terminate) {
    BitWriter writer;
    for (auto [code, bits] : codes) writer.put(code, bits);
    return subBlocks(minimumCodeSize, writer.bytes(), subBlockSize, terminate);
}

// Only the widths are tracked; the codes go out unchecked, and the list must carry its own clear
// and end codes.
Bytes emittedCodes(int minimumCodeSize, const std::vector<int>& codes, int subBlockSize) {
    CodeEmitter emitter(minimumCodeSize);
    for (int code : codes) emitter.emit(code);
    return subBlocks(minimumCodeSize, emitter.bytes(), subBlockSize, true);
}

GifBuilder& GifBuilder::header(int width, int height, const std::vector<Color>& globalTable, int background,
                               const char* version) {
    raw({'G', 'I', 'F', static_cast<uint8_t>(version[0]), static_cast<uint8_t>(version[1]),
         static_cast<uint8_t>(version[2])});
    word(width);
    word(height);
    bytes_.push_back(globalTable.empty() ? 0 : static_cast<uint8_t>(0x80 | tableBits(globalTable.size())));
    bytes_.push_back(static_cast<uint8_t>(background));
    bytes_.push_back(0); // aspect ratio
    table(globalTable);
    return *this;
}

// A negative transparentIndex leaves the transparency flag off and writes index 0.
GifBuilder& GifBuilder::graphicControl(int disposal, int delay, int transparentIndex) {
    raw({0x21, 0xF9, 4, static_cast<uint8_t>(disposal << 2 | (transparentIndex >= 0 ? 1 : 0))});
    word(delay);
    raw({static_cast<uint8_t>(transparentIndex >= 0 ? transparentIndex : 0), 0});
    return *this;
}

GifBuilder& GifBuilder::loopExtension(int loops) {
    raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1});
    word(loops);
    bytes_.push_back(0);
    return *this;
}

// The text goes into a single sub-block, so it must be 1 to 255 bytes long.
GifBuilder& GifBuilder::comment(const std::string& text) {
    raw({0x21, 0xFE, static_cast<uint8_t>(text.size())});
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
    return *this;
}

GifBuilder& GifBuilder::image(const GifFrame& frame, const Bytes* data) {
    bytes_.push_back(0x2C);
    word(frame.left);
    word(frame.top);
    word(frame.width);
    word(frame.height);
    uint8_t flags = frame.interlaced ? 0x40 : 0;
    if (!frame.localTable.empty()) flags |= static_cast<uint8_t>(0x80 | tableBits(frame.localTable.size()));
    bytes_.push_back(flags);
    table(frame.localTable);
    // Given data replaces the encoded indices as it stands, so it must bring its own code size
    // byte and sub-blocks. The interlace flag is still written, but no rows are reordered.
    if (data) return raw(*data);
    if (!frame.interlaced) return raw(lzwImageData(frame.indices, frame.lzw));
    Bytes ordered;
    reorderInterlaced(frame, ordered);
    return raw(lzwImageData(ordered, frame.lzw));
}

GifBuilder& GifBuilder::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

GifBuilder& GifBuilder::trailer() {
    return raw({0x3B});
}

// Low byte first: 300 becomes 0x2C, 0x01. Bits above the sixteenth are dropped.
void GifBuilder::word(int value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
}

// Pads with black up to the entry count the size field declares, so three colours take four
// entries. Alpha is not stored.
void GifBuilder::table(const std::vector<Color>& colors) {
    if (colors.empty()) return;
    const std::size_t entries = std::size_t(2) << tableBits(colors.size());
    for (std::size_t i = 0; i < entries; ++i) {
        const Color c = i < colors.size() ? colors[i] : 0;
        raw({static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    }
}

Ref<MemoryStream> memoryStreamOf(const Bytes& bytes) {
    auto stream = MemoryStream::create();
    if (!bytes.empty())
        stream->writeFrom(bytes.data(), static_cast<int32_t>(bytes.size()) - 1, static_cast<int32_t>(bytes.size()));
    // Back to the start, so that a reader begins at the first byte.
    stream->seek(0);
    return stream;
}

std::vector<Color> opaqueColors(std::initializer_list<uint32_t> rgb) {
    std::vector<Color> colors;
    for (uint32_t c : rgb) colors.push_back(0xFF000000 | c);
    return colors;
}

} // namespace zt::test
