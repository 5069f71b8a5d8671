#pragma once
// The container loader: the program's own picture container, a header of key/value texts followed by one
// BMP file in raw deflate. The header is read at once, so the size is known without decoding;
// the payload is kept compressed and decoded when the full-size picture is first asked for.
#include <cstdint>

#include "foundation/containers/hash_map.h"
#include "foundation/core/ref.h"
#include "foundation/streams/stream.h"
#include "imaging/loading/image_source.h"
#include "imaging/pictures/bitmap.h"

namespace zt {

// One value of a header key.
class ContainerTextValue : public RefCountedObject {
public:
    explicit ContainerTextValue(String value)
        : text(std::move(value)) {}
    String text;
};

class ContainerHeader : public RefCountedObject {
public:
    ContainerHeader();
    // Each key holds its values in file order; lookups take the first.
    Ref<StringHashMap> properties;
    int32_t width = 0;
    int32_t height = 0;
    String headerText;
    int32_t headerValue = 0;
    // The compressed payload until it is decoded.
    Ref<Stream> payload;
    Ref<Bitmap> picture;
    // The format and size the payload decodes to, known from its BMP headers; without them the
    // default format and the declared size, which the placeholder then has.
    PixelFormat* pixelFormat = nullptr;
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
    String fileName;
    bool opaqueIfNoAlpha = true;

protected:
    void teardown() override;
};

class ContainerImageSource : public DecodedImageSource {
public:
    ContainerImageSource(const String& name, Ref<ContainerHeader> header, const SourceSetup& setup);
    ContainerHeader* header() const { return header_.get(); }

protected:
    // Level 0 is the header's picture, which the header keeps; other levels come from it.
    void decodeDirect(LevelResult& out, int32_t level) override;
    void teardown() override;

private:
    Ref<ContainerHeader> header_;
};

// The colour profile of a container source: a name and no profile data.
class ContainerProfile : public RefCountedObject {
public:
    explicit ContainerProfile(String name)
        : name_(std::move(name)) {}
    const String& name() const { return name_; }

private:
    String name_;
};

// An ImageLoader: a source, or null with the position put back (the stream is never freed).
Ref<ImageSource> loadContainerImage(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup);
// True when four bytes came and they are the magic; moves the position.
bool hasContainerMagic(Stream& stream);
// A 16-bit length and that many UTF-8 bytes; bytes cut short by the end read as an empty text.
// False when no length fits or a read fails.
bool readContainerText(Stream& stream, String& text);
// Fills the header from the stream; without infoOnly it also copies the payload. False on any
// failure (a missing property, a size outside the picture cap, a short payload copy), with the
// position put back.
bool readContainerHeader(ContainerHeader& header, Stream& stream, const String& fileName, bool infoOnly);
// The first value of the key, as a text or as a signed 32-bit decimal integer; false when the
// key is absent or the integer does not parse in full.
bool containerTextProperty(ContainerHeader& header, const String& key, String& text);
bool containerIntProperty(ContainerHeader& header, const String& key, int32_t& value);
// The header's picture, decoded on the first call. A payload that is damaged, larger than its
// BMP's size allows, or no BMP file gives a placeholder of the size the source reports.
Bitmap* decodeContainerPayload(ContainerHeader& header);

// Registers the loader with its extensions.
void startContainerLoaderModule();

} // namespace zt
