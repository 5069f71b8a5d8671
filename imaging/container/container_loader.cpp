/*
 * Loads pictures from a container made of a magic, a counted list of text properties and a raw
 * deflate payload that holds a BMP file. loadContainerImage checks the magic, reads the
 * properties, copies the payload into memory and peeks at its BMP headers, so that the image
 * source can report size and format before anything is fully decoded. The pixels are decoded when
 * level 0 is first asked for, and are then kept in the shared ContainerHeader. A damaged header
 * makes the loader decline the stream and put it back where it was; a damaged payload still gives
 * a source, which shows a placeholder.
 */
#include "imaging/container/container_loader.h"

#include <cstdlib>
#include <cstring>

#include "foundation/core/errors.h"
#include "foundation/files/paths.h"
#include "foundation/streams/compression_stream.h"
#include "foundation/streams/wrapper_streams.h"
#include "foundation/text/utf16.h"
#include "imaging/bmp/bmp_decoder.h"
#include "imaging/imaging_constants.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/picture_limits.h"

namespace zt {
namespace {

constexpr int32_t propertyBuckets = 251;
// The file and info headers of any BMP file we read fit in this many inflated bytes.
constexpr int32_t bmpHeaderPeek = 256;
// Inflated payloads may not pass this: a BMP of the declared size stays far below it, and a
// hostile payload cannot fill memory.
constexpr int64_t payloadHeadroom = 1 << 16;
constexpr int64_t payloadBytesPerPixel = 8;

// A memory stream that takes no more than its limit; writes beyond it come up short.
class BoundedMemoryStream : public MemoryStream {
public:
    static Ref<BoundedMemoryStream> create(int64_t limit) {
        return Ref<BoundedMemoryStream>::adopt(new BoundedMemoryStream(limit));
    }

protected:
    // The limit applies to the write position: with a limit of 100 and the position at 90, a write
    // of 30 bytes passes on 10. At or past the limit the room is 0.
    int32_t writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) override {
        const int64_t room = std::max<int64_t>(0, limit_ - position());
        return MemoryStream::writeBytes(buffer, offset, static_cast<int32_t>(std::min<int64_t>(count, room)));
    }

private:
    explicit BoundedMemoryStream(int64_t limit)
        : limit_(limit) {}
    int64_t limit_;
};

// Takes an optional sign followed by decimal digits and leaves value untouched on failure. The sum
// may reach 2147483648 so that "-2147483648" parses; without the minus sign the last range check
// refuses it. Stopping there also keeps the 64-bit sum from overflowing on long digit strings.
bool parseInt32(const String& text, int32_t& value) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) at = 1;
    if (at == text.size()) return false;
    int64_t n = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < u'0' || text[at] > u'9') return false;
        n = n * 10 + (text[at] - u'0');
        if (n > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) n = -n;
    if (n > INT32_MAX) return false;
    value = static_cast<int32_t>(n);
    return true;
}

// A key that occurs twice gets a second value on the same node instead of replacing the first.
void addProperty(ContainerHeader& header, const String& key, const String& value) {
    header.properties->findOrAdd(key)->add(new ContainerTextValue(value));
}

// The format and size of the BMP in the payload, read from its inflated headers, so that the
// source reports what its picture will be. When they cannot be read the header keeps the default
// format and the declared size: a damaged payload shows the placeholder, which takes them.
void readPayloadPicture(ContainerHeader& header) {
    // The header fields are assigned after the layout has been read, so a failure on the way
    // leaves the defaults from readHeader whole. This moves the payload's position, which
    // decodePayload sets back to 0.
    tryDecode([&] {
        header.payload->seek(0);
        Ref<RawInflateStream> inflated = RawInflateStream::create(*header.payload, -1);
        uint8_t head[bmpHeaderPeek];
        const int32_t got = inflated->readFully(head, bmpHeaderPeek);
        Ref<MemoryStream> headers = MemoryStream::create();
        headers->writeFrom(head, bmpHeaderPeek - 1, got);
        headers->seek(0);
        BmpInfoHeader info;
        uint32_t fileSize = 0;
        uint32_t pixelOffset = 0;
        PixelFormat* format = readBmpFileLayout(*headers, info, fileSize, pixelOffset).format;
        if (!format) return;
        // An accepted info header has a size inside the picture cap.
        header.pixelFormat = format;
        header.pictureWidth = info.width;
        // BMP files stored top row first have a negative height. Widening before abs keeps the
        // most negative 32-bit value from overflowing.
        header.pictureHeight = static_cast<int32_t>(std::abs(int64_t(info.height)));
    });
}

// Expects the magic, a 16-bit count, that many key and value texts, and then the payload up to the
// end of the stream. Properties beyond the four required ones are kept but not checked.
bool readHeader(ContainerHeader& header, Stream& stream, const String& fileName, bool infoOnly) {
    if (!hasContainerMagic(stream)) return false;
    const uint16_t count = stream.readWord();
    for (uint16_t i = 0; i < count; ++i) {
        String key;
        String value;
        if (!readContainerText(stream, key) || !readContainerText(stream, value)) return false;
        addProperty(header, key, value);
    }
    if (!containerTextProperty(header, containerTexts::titleKey, header.headerText) ||
        !containerIntProperty(header, containerTexts::widthKey, header.width) ||
        !containerIntProperty(header, containerTexts::heightKey, header.height) ||
        !containerIntProperty(header, containerTexts::versionKey, header.headerValue))
        return false;
    // The placeholder is made at the declared size, so that size must be one a picture may have.
    if (!pictureSizeAllowed(header.width, header.height)) return false;
    // These defaults have to be in place before readPayloadPicture, which overwrites them only
    // when the BMP headers can be read.
    header.pixelFormat = bgra32Format;
    header.pictureWidth = header.width;
    header.pictureHeight = header.height;
    if (!infoOnly) {
        const int64_t rest = stream.remaining();
        if (rest < 0) return false;
        Ref<MemoryStream> payload = MemoryStream::create();
        payload->copyFrom(stream, rest);
        if (payload->size() != rest) return false;
        if (auto* window = dynamic_cast<WindowStream*>(&stream)) {
            // The size is read before detach, which empties the local reference. The wrapper
            // carries over the progress handler of the incoming stream, so that later reading of
            // the payload reports through it as well.
            const int64_t size = payload->size();
            Ref<WindowStream> wrapper = WindowStream::create(payload.detach(), 0, size, true);
            wrapper->setProgressHandler(window->progressHandler(), window->chunkSize());
            header.payload = std::move(wrapper);
        } else {
            header.payload = std::move(payload);
        }
        readPayloadPicture(header);
    }
    header.fileName = fileName;
    return true;
}

Ref<Bitmap> decodePayload(ContainerHeader& header) {
    // A 100 x 50 picture may inflate to 65536 + 8 * 100 * 50 = 105536 bytes, while its 32-bit
    // pixels take 20000. The product is computed in 64 bits.
    Ref<BoundedMemoryStream> output = BoundedMemoryStream::create(
        payloadHeadroom + payloadBytesPerPixel * int64_t(header.pictureWidth) * header.pictureHeight);
    Ref<RawInflater> inflater = RawInflater::create();
    header.payload->seek(0);
    inflateStreamToStream(*inflater, *header.payload, *output);
    output->seek(0);
    Ref<WindowStream> wrapper = WindowStream::create(output.get(), 0, output->size(), false);
    if (auto* window = dynamic_cast<WindowStream*>(header.payload.get()))
        wrapper->setProgressHandler(window->progressHandler(), window->chunkSize());
    Ref<Bitmap> picture = decodeBmpFile(*wrapper, header.opaqueIfNoAlpha);
    // Errors thrown up to here are left to the tryDecode in decodeContainerPayload.
    if (picture && picture->format() != header.pixelFormat) {
        // The source reported the format from the headers; the picture must be in it.
        Ref<Bitmap> converted = Bitmap::create(picture->width(), picture->height(), header.pixelFormat);
        converted->copyImage(picture.get());
        picture = std::move(converted);
    }
    return picture;
}

} // namespace

ContainerHeader::ContainerHeader()
    : properties(Ref<StringHashMap>::adopt(new StringHashMap(propertyBuckets))) {}

void ContainerHeader::teardown() {
    properties->clear(true);
    properties.reset();
    payload.reset();
    picture.reset();
    RefCountedObject::teardown();
}

// The base class is initialised before header_, so the header is still there to be read for the
// description and is moved from afterwards.
ContainerImageSource::ContainerImageSource(const String& name, Ref<ContainerHeader> header, const SourceSetup& setup)
    : DecodedImageSource({name, header->pictureWidth, header->pictureHeight, header->pixelFormat}, setup)
    , header_(std::move(header)) {}

// The picture is lent, not handed over: the header keeps owning it until teardown releases the
// header.
void ContainerImageSource::decodeDirect(LevelResult& out, int32_t level) {
    if (level == 0) out.borrow(decodeContainerPayload(*header_), 0);
}

void ContainerImageSource::teardown() {
    header_.reset();
    DecodedImageSource::teardown();
}

// Leaves the stream after the bytes it read. readHeader relies on that to go on with the property
// count, while loadContainerImage seeks back.
bool hasContainerMagic(Stream& stream) {
    uint8_t magic[4];
    return stream.readFully(magic, 4) == 4 && std::memcmp(magic, containerTexts::containerMagic, 4) == 0;
}

// A text is a 16-bit byte length followed by UTF-8 bytes, so "width" is stored as 5 and five
// bytes. A length of 0 is a valid empty text; fewer than two bytes left, or a failed read, gives
// false.
bool readContainerText(Stream& stream, String& text) {
    text.clear();
    bool read = false;
    const bool finished = tryDecode([&] {
        if (stream.remaining() < 2) return;
        read = true;
        const uint16_t length = stream.readWord();
        if (length == 0) return;
        Bytes bytes(length);
        if (stream.readFully(bytes.data(), length) == length) text = utf8BytesToUtf16(bytes, 0, length);
    });
    return finished && read;
}

// On failure the stream returns to its starting position and the payload is dropped, but
// properties already read stay in the header, so a failed header should not be filled again.
bool readContainerHeader(ContainerHeader& header, Stream& stream, const String& fileName, bool infoOnly) {
    const int64_t start = stream.position();
    bool read = false;
    // A read error fails the header like any other damage.
    if (tryDecode([&] { read = readHeader(header, stream, fileName, infoOnly); }) && read) return true;
    header.payload.reset();
    stream.seek(start);
    return false;
}

bool containerTextProperty(ContainerHeader& header, const String& key, String& text) {
    StringHashNode* node = header.properties->find(key);
    if (!node || node->count() == 0) return false;
    // The cast holds because addProperty, which fills the map, stores ContainerTextValue objects.
    text = static_cast<ContainerTextValue*>(node->first())->text;
    return true;
}

bool containerIntProperty(ContainerHeader& header, const String& key, int32_t& value) {
    String text;
    return containerTextProperty(header, key, text) && parseInt32(text, value);
}

// Decodes once: the first call fills picture and drops the payload, and later calls return the
// same bitmap, which the header owns. A header read with infoOnly has neither, so the answer is
// null.
Bitmap* decodeContainerPayload(ContainerHeader& header) {
    if (!header.payload || header.picture) return header.picture.get();
    // Damaged data shows the placeholder below.
    if (!tryDecode([&] { header.picture = decodePayload(header); })) header.picture.reset();
    // Reached without a picture both when decoding failed with an error and when the BMP decoder
    // returned null.
    if (!header.picture) {
        const int32_t w = header.pictureWidth, h = header.pictureHeight;
        header.picture = Bitmap::create(w, h, header.pixelFormat);
        fillBitmapRect(header.picture.get(), {0, 0, w, h}, containerTexts::placeholderColor);
    }
    header.payload.reset();
    return header.picture.get();
}

// The stream is not kept: the payload is copied, so an owning caller's reference is all it needs.
Ref<ImageSource> loadContainerImage(Stream* stream, const String& name, bool, const SourceSetup& setup) {
    const int64_t start = stream->position();
    const bool recognised = hasContainerMagic(*stream);
    // Whatever the probe finds, the position is restored: another loader can then try the stream,
    // or readContainerHeader can read the magic again.
    stream->seek(start);
    if (!recognised) return nullptr;
    auto header = Ref<ContainerHeader>::adopt(new ContainerHeader);
    const String special =
        normalizeImagePattern(containerTexts::containerPatterns[containerTexts::transparentExtensionIndex]);
    // This has to be settled before the header moves into the source, since decodePayload passes
    // the flag to the BMP decoder.
    if (sameTextIgnoringCase(extractFileExt(name), special)) header->opaqueIfNoAlpha = false;
    if (!readContainerHeader(*header, *stream, name, false)) return nullptr;
    auto source = Ref<ContainerImageSource>::adopt(new ContainerImageSource(name, std::move(header), setup));
    // A profile the source already has is kept; otherwise it gets a ContainerProfile made from the
    // picture's name.
    if (!source->hasColorProfile()) {
        auto profile = Ref<ContainerProfile>::adopt(new ContainerProfile(name));
        source->setColorProfile(profile.get());
    }
    return source;
}

void startContainerLoaderModule() {
    registerImageLoader(loadContainerImage,
                        {std::begin(containerTexts::containerPatterns), std::end(containerTexts::containerPatterns)});
}

} // namespace zt
