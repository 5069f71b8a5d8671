#pragma once
// ICC colour profiles: the built-in working space and display spaces, the display profile
// override, transforms between profiles through a replaceable hook, single colours through a
// 32 x 32 x 32 lookup table per profile, and the registry of embedded-profile readers.
#include <atomic>
#include <memory>
#include <vector>

#include "drawing/color/color.h"
#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "foundation/threads/sync.h"
#include "imaging/pictures/image.h"
#include "imaging/pictures/row_image.h"

namespace zt {

class Stream;

class ColorProfile : public RefCountedObject {
public:
    ColorProfile(String profileName, std::shared_ptr<const Bytes> profileBytes)
        : name(std::move(profileName))
        , bytes(std::move(profileBytes)) {}

    // Maps a colour of the default profile into profile (null: the display override; without
    // one the colour is copied). Profiles without a table pass colours unchanged.
    static void mapColor(ColorProfile* profile, RgbTriple& out, const RgbTriple& in);

    const String name;
    const std::shared_ptr<const Bytes> bytes;
    std::atomic<bool> lookupBuilt{false};
    // Row b x 32 + g, column r: the grid colour (r, g, b) of the default profile in this one.
    Ref<RowImage> lookup;

protected:
    void teardown() override;

private:
    void buildLookup();
};

class ColorTransform : public RefCountedObject {
public:
    ColorTransform(ColorProfile* from, ColorProfile* to)
        : source(Ref<ColorProfile>::share(from))
        , destination(Ref<ColorProfile>::share(to)) {}
    // Converts the whole picture in place; false when it was left unconverted.
    virtual bool apply(Image* image) = 0;

    Ref<ColorProfile> source;
    Ref<ColorProfile> destination;

protected:
    void teardown() override;
};

// Grid level n (0..31) of the lookup table: 8n + n div 4, so 31 gives 255.
constexpr int lookupGridLevel(int n) {
    return 8 * n + n / 4;
}

// Null for empty bytes; the default profile itself (one more reference) when its marker text
// is among the first 512 bytes; otherwise a profile sharing the bytes.
Ref<ColorProfile> createColorProfile(std::shared_ptr<const Bytes> bytes, const String& name);
// A profile with its own copy of the bytes.
Ref<ColorProfile> createColorProfileFromBytes(const Bytes& bytes, const String& name);

// The built-in profiles: slot 0 the default (working) profile, slot 1 the same data under a
// second name, slots 2 and 3 display profiles. Null before the module starts.
constexpr int builtInProfileCount = 4;
ColorProfile* builtInColorProfile(int slot);
ColorProfile* defaultColorProfile();
// The built-in profile a command line names, or null.
ColorProfile* findBuiltInColorProfile(const String& optionName);

// The override display profile, else the default profile (no reference added).
ColorProfile* currentDisplayProfile();
// Stores profile (null clears) as the override; takes a reference of its own unless the
// caller hands one over.
void setDisplayProfile(ColorProfile* profile, bool referenceGiven);

// Null source: the default profile; null destination: the display override, else the default.
// Null when no conversion is needed or no engine hook is set.
Ref<ColorTransform> createColorTransform(ColorProfile* source, ColorProfile* destination);
using ColorTransformHook = Ref<ColorTransform> (*)(ColorProfile* source, ColorProfile* destination);
extern ColorTransformHook colorTransformHook;

// Readers that pull an embedded profile out of a picture file.
using ProfileReader = Ref<ColorProfile> (*)(Stream* stream, const String& name);
struct ProfileReaderEntry {
    ProfileReader reader;
    std::vector<String> patterns;
};
void registerProfileReader(ProfileReader reader, std::vector<String> patterns);
const std::vector<ProfileReaderEntry>& profileReaders();

void startColorProfileModule();
void stopColorProfileModule();

} // namespace zt
