/*
 * Keeps the built-in profiles, the display override and the list of profile readers, and maps
 * single colours from the default profile into another one. The first mapColor call for a profile
 * builds its table: buildLookup paints a grid of colours and lets a transform from
 * createColorTransform convert it as an ordinary picture. Later calls interpolate between the
 * converted grid points. startColorProfileModule has to run before readers are registered or
 * tables are built, as it creates the list, the lock and the default profile.
 */
#include "imaging/color/color_profile.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "foundation/core/assert.h"
#include "imaging/imaging_constants.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

ColorTransformHook colorTransformHook = nullptr;

namespace {

#include "imaging/builtin_profiles.inc"

// Each filled slot owns one reference, detached from its Ref at module start and released at
// module stop; the lookup functions return these pointers without adding another.
ColorProfile* builtIns[builtInProfileCount] = {};
ColorProfile* displayOverride = nullptr;
std::vector<ProfileReaderEntry>* readers = nullptr;
// Serialises lookup-table builds.
GlobalMutex colorLock = 0;

// The search works on a length, not a terminator, so zero bytes in the binary profile header do
// not end it, and a profile shorter than the limit is not read past its end.
bool hasDefaultMarker(const Bytes& bytes) {
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()),
                                std::min<std::size_t>(bytes.size(), colorTexts::markerSearchBytes));
    return head.find(colorTexts::defaultProfileMarker) != std::string_view::npos;
}

struct Fraction {
    int index;
    int fraction;
};

// 16.16 position of a channel on the 31 grid steps: 0 gives (0, 0), 255 gives (30, 0xFFFF).
Fraction gridPosition(uint8_t channel) {
    // 255 * 7967 is 2031585, which is index 30 with remainder 65505; adding the index brings the
    // fraction to exactly 0xFFFF. Likewise 128 gives (15, 36751). The index stays at 30 or below,
    // so index + 1 is still a grid point.
    const int v = channel * 7967;
    const int index = v >> 16;
    return {index, ((v & 0xFFFF) + index) & 0xFFFF};
}

struct Triple {
    int b, g, r;
};

// A fraction of 0xFFFF counts as a full step, so both ends come out exact. Between them, 0 to 8 at
// fraction 36751 gives (294008 + 32767) / 65536 = 4, while 8 to 0 gives 8 - 3 = 5.
int lerp(int p0, int p1, int fraction) {
    if (fraction == 0) return p0;
    if (fraction == 0xFFFF) return p1;
    // Division truncating toward zero, as C++ integer division does.
    return p0 + ((p1 - p0) * fraction + 0x7FFF) / 65536;
}

Triple lerp(const Triple& p0, const Triple& p1, int fraction) {
    return {lerp(p0.b, p1.b, fraction), lerp(p0.g, p1.g, fraction), lerp(p0.r, p1.r, fraction)};
}

Triple tableAt(const RowImage& table, int row, int column) {
    const uint8_t* p = table.row(row) + column * 3;
    return {p[0], p[1], p[2]};
}

} // namespace

void ColorProfile::teardown() {
    lookup.reset();
    RefCountedObject::teardown();
}

void ColorTransform::teardown() {
    source.reset();
    destination.reset();
    RefCountedObject::teardown();
}

// The flag is tested again under the lock because another thread may have finished the table
// meanwhile. It is set last, with release order, so a reader that sees it also sees the finished
// table. It is set without a transform too: the default profile, or one first used while no hook
// is set, keeps a null table and passes colours through.
void ColorProfile::buildLookup() {
    GlobalMutexGuard guard(colorLock);
    if (lookupBuilt.load(std::memory_order_acquire)) return;
    Ref<ColorTransform> transform = createColorTransform(defaultColorProfile(), this);
    if (transform) {
        lookup = createRowImage(32, 1024, bgr24Format);
        for (int b = 0; b < 32; ++b)
            for (int g = 0; g < 32; ++g) {
                uint8_t* row = lookup->row(b * 32 + g);
                for (int r = 0; r < 32; ++r) {
                    row[r * 3] = static_cast<uint8_t>(lookupGridLevel(b));
                    row[r * 3 + 1] = static_cast<uint8_t>(lookupGridLevel(g));
                    row[r * 3 + 2] = static_cast<uint8_t>(lookupGridLevel(r));
                }
            }
        transform->apply(lookup.get());
    }
    lookupBuilt.store(true, std::memory_order_release);
}

void ColorProfile::mapColor(ColorProfile* profile, RgbTriple& out, const RgbTriple& in) {
    if (!profile) profile = displayOverride;
    if (!profile) {
        out = in;
        return;
    }
    if (!profile->lookupBuilt.load(std::memory_order_acquire)) profile->buildLookup();
    if (!profile->lookup) {
        out = in;
        return;
    }
    const RowImage& table = *profile->lookup;
    const Fraction fb = gridPosition(in.blue), fg = gridPosition(in.green), fr = gridPosition(in.red);
    // Blue picks a block of 32 rows, green a row in it and red the column. Blue 128 with green 0
    // gives row 15 * 32 + 0 = 480. The furthest neighbour is row 31 * 32 + 31 = 1023, the last
    // one.
    const int row = fb.index * 32 + fg.index;
    const auto alongRed = [&](int r) {
        if (fr.fraction == 0) return tableAt(table, r, fr.index);
        if (fr.fraction == 0xFFFF) return tableAt(table, r, fr.index + 1);
        return lerp(tableAt(table, r, fr.index), tableAt(table, r, fr.index + 1), fr.fraction);
    };
    const auto alongGreen = [&](int r) {
        if (fg.fraction == 0) return alongRed(r);
        if (fg.fraction == 0xFFFF) return alongRed(r + 1);
        return lerp(alongRed(r), alongRed(r + 1), fg.fraction);
    };
    Triple result;
    if (fb.fraction == 0)
        result = alongGreen(row);
    else if (fb.fraction == 0xFFFF)
        result = alongGreen(row + 32);
    else
        result = lerp(alongGreen(row), alongGreen(row + 32), fb.fraction);
    out = {static_cast<uint8_t>(result.b), static_cast<uint8_t>(result.g), static_cast<uint8_t>(result.r)};
}

Ref<ColorProfile> createColorProfile(std::shared_ptr<const Bytes> bytes, const String& name) {
    if (!bytes || bytes->empty()) return nullptr;
    // Before the module starts there is no default profile to share, so even bytes with the marker
    // become a profile of their own.
    if (defaultColorProfile() && hasDefaultMarker(*bytes)) return Ref<ColorProfile>::share(defaultColorProfile());
    return makeRef<ColorProfile>(name, std::move(bytes));
}

Ref<ColorProfile> createColorProfileFromBytes(const Bytes& bytes, const String& name) {
    return makeRef<ColorProfile>(name, std::make_shared<const Bytes>(bytes));
}

ColorProfile* builtInColorProfile(int slot) {
    return slot >= 0 && slot < builtInProfileCount ? builtIns[slot] : nullptr;
}

ColorProfile* defaultColorProfile() {
    return builtIns[0];
}

ColorProfile* findBuiltInColorProfile(const String& optionName) {
    for (int i = 0; i < builtInProfileCount; ++i)
        if (optionName == colorTexts::profileOptionNames[i]) return builtIns[i];
    return nullptr;
}

ColorProfile* currentDisplayProfile() {
    return displayOverride ? displayOverride : defaultColorProfile();
}

void setDisplayProfile(ColorProfile* profile, bool referenceGiven) {
    // The new reference is taken before the old one is released, so setting the current override
    // again cannot drop its last reference.
    if (!referenceGiven) RefCountedObject::addRef(profile);
    RefCountedObject::free(std::exchange(displayOverride, profile));
}

Ref<ColorTransform> createColorTransform(ColorProfile* source, ColorProfile* destination) {
    if (!source) source = defaultColorProfile();
    if (!source) return nullptr;
    if (!destination) destination = currentDisplayProfile();
    // Profiles are compared by identity, not content: slots 0 and 1 hold equal bytes but still get
    // a transform between them.
    if (destination && destination != source && colorTransformHook) return colorTransformHook(source, destination);
    return nullptr;
}

void registerProfileReader(ProfileReader reader, std::vector<String> patterns) {
    ZT_ASSERT(readers, "registerProfileReader: the colour module has not started");
    readers->push_back({reader, std::move(patterns)});
}

const std::vector<ProfileReaderEntry>& profileReaders() {
    static const std::vector<ProfileReaderEntry> none;
    return readers ? *readers : none;
}

void startColorProfileModule() {
    readers = new std::vector<ProfileReaderEntry>;
    readers->reserve(8);
    createGlobalMutex(colorLock);
    const Bytes srgb(std::begin(srgbProfile), std::end(srgbProfile));
    const Bytes p3(std::begin(p3Profile), std::end(p3Profile));
    const Bytes rec2020(std::begin(rec2020Profile), std::end(rec2020Profile));
    // Slot 1 is the working space under a second name.
    const Bytes* data[builtInProfileCount] = {&srgb, &srgb, &p3, &rec2020};
    // createColorProfileFromBytes skips the marker test, which would otherwise turn slot 1 into
    // another reference to slot 0 and lose its name.
    for (int i = 0; i < builtInProfileCount; ++i)
        builtIns[i] = createColorProfileFromBytes(*data[i], colorTexts::profileNames[i]).detach();
}

void stopColorProfileModule() {
    setDisplayProfile(nullptr, true);
    for (ColorProfile*& profile : builtIns) RefCountedObject::free(std::exchange(profile, nullptr));
    delete std::exchange(readers, nullptr);
    // The mutex registry closes the handle at shutdown.
    colorLock = 0;
}

} // namespace zt
