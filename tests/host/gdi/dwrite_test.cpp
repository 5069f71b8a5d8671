/*
 * Checks the DirectWrite interfaces over the test fonts: the shared factory, a face made from a
 * device context, the system collection and the family names. Tests start at the factory and walk
 * down through interop or collection to family, font and face, with each reference kept in a Held
 * that releases it. Output arguments are often filled with marker values first, so that a write,
 * or a missing one, shows. The family list is shared state, and the last test must put it back
 * after replacing it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/gdi/dwrite.h"
#include "host/gdi/fonts/font_matching.h"
#include "tests/host/gdi/fonts/font_fixture.h"

namespace host {
namespace {

using zt::test::boxFace;

// Holds one reference and releases it at the end.
template <typename T> struct Held {
    // Stays null when a call fails, and then there is nothing to release. Fill it once: a second
    // pointer written over the first would lose that reference.
    T* p = nullptr;
    ~Held() {
        if (p) p->Release();
    }
    // For QueryInterface, which takes an untyped address; typed calls are given &p directly.
    void** out() { return reinterpret_cast<void**>(&p); }
};

// The caller owns the returned reference and hands it to a Held. The downcast is valid because the
// object was asked for by IDWriteFactory's own identifier.
IDWriteFactory* sharedFactory() {
    IUnknown* unknown = nullptr;
    EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, &unknown), S_OK);
    return static_cast<IDWriteFactory*>(unknown);
}

std::vector<std::pair<UINT32, UINT32>> rangesOf(IDWriteFontFace1* face) {
    UINT32 count = 0;
    // Asks for the count with no room at all. The expected error means the face must have at least
    // one range.
    EXPECT_EQ(face->GetUnicodeRanges(0, nullptr, &count), E_NOT_SUFFICIENT_BUFFER);
    // One element more than needed: it must still hold 0xEEEE afterwards, which shows that the
    // call wrote no further than count.
    std::vector<DWRITE_UNICODE_RANGE> ranges(count + 1, DWRITE_UNICODE_RANGE{0xEEEE, 0xEEEE});
    UINT32 actual = 0;
    EXPECT_EQ(face->GetUnicodeRanges(count, ranges.data(), &actual), S_OK);
    EXPECT_EQ(actual, count);
    EXPECT_EQ(ranges[count].first, 0xEEEEu);
    std::vector<std::pair<UINT32, UINT32>> out;
    for (UINT32 i = 0; i < count; ++i) out.emplace_back(ranges[i].first, ranges[i].last);
    return out;
}

TEST(DWrite, SharedFactoryIsOneObjectCountedPerReference) {
    Held<IDWriteFactory> a, b;
    a.p = sharedFactory();
    b.p = sharedFactory();
    ASSERT_TRUE(a.p);
    // Same address, yet a and b each release once, so each call must have added a reference of its
    // own.
    EXPECT_EQ(a.p, b.p);
    IUnknown* unknown = nullptr;
    // An interface the factory does not offer is refused, and the output stays null.
    EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFontFace, &unknown), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, nullptr), E_POINTER);
}

TEST(DWrite, FaceFromContextGivesTheBoxFontsFullCodePoints) {
    Held<IDWriteFactory> factory;
    factory.p = sharedFactory();
    Held<IDWriteGdiInterop> interop;
    ASSERT_EQ(factory.p->GetGdiInterop(&interop.p), S_OK);
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    Held<IDWriteFontFace> face;
    ASSERT_EQ(interop.p->CreateFontFaceFromHdc(screen.dc, &face.p), S_OK);
    Held<IDWriteFontFace1> face1;
    ASSERT_EQ(face.p->QueryInterface(IID_IDWriteFontFace1, face1.out()), S_OK);
    // Neighbouring code points share a range, as f and g do in {0x66, 0x67}. The last entry does
    // not fit in 16 bits, so it shows that whole code points are reported.
    const std::vector<std::pair<UINT32, UINT32>> expected{
        {0x20, 0x20}, {0x31, 0x32}, {0x48, 0x48},   {0x4A, 0x4A},   {0x4C, 0x4C},       {0x52, 0x52},
        {0x66, 0x67}, {0x69, 0x69}, {0x301, 0x301}, {0x5D0, 0x5D2}, {0x1D400, 0x1D400},
    };
    EXPECT_EQ(rangesOf(face1.p), expected);
    // Too little room: the count comes back, nothing is written.
    DWRITE_UNICODE_RANGE two[2] = {{7, 7}, {7, 7}};
    UINT32 actual = 0;
    // Room for two of the eleven ranges: the markers stay, and actual tells how many are needed.
    EXPECT_EQ(face1.p->GetUnicodeRanges(2, two, &actual), E_NOT_SUFFICIENT_BUFFER);
    EXPECT_EQ(actual, expected.size());
    EXPECT_EQ(two[0].first, 7u);
    // Both interfaces are one object: a reference taken through one is released through the other.
    EXPECT_EQ(face.p->AddRef(), 3u);
    // face and face1 hold one reference each and AddRef made the third. Back at two, the count
    // matches what the two destructors will release.
    EXPECT_EQ(face1.p->Release(), 2u);
}

TEST(DWrite, ContextWithoutFontHasNoFace) {
    Held<IDWriteFactory> factory;
    factory.p = sharedFactory();
    Held<IDWriteGdiInterop> interop;
    ASSERT_EQ(factory.p->GetGdiInterop(&interop.p), S_OK);
    // Starts as a bogus non-null value so the test can see the failing call clear it. A plain
    // pointer, not a Held, which would call Release on that value if it stayed.
    IDWriteFontFace* face = reinterpret_cast<IDWriteFontFace*>(1);
    EXPECT_EQ(interop.p->CreateFontFaceFromHdc(0, &face), DWRITE_E_NOFONT);
    EXPECT_EQ(face, nullptr);
}

TEST(DWrite, SystemCollectionListsTheConfiguredFamilies) {
    Held<IDWriteFactory> factory;
    factory.p = sharedFactory();
    Held<IDWriteFontCollection> collection;
    ASSERT_EQ(factory.p->GetSystemFontCollection(&collection.p, TRUE), S_OK);
    // The test configuration: the two tiny fonts, DejaVu Sans and Droid Sans Fallback.
    ASSERT_GE(collection.p->GetFontFamilyCount(), 4u);
    Held<IDWriteFontFamily> outside;
    // Valid indices end at count - 1, so the count itself is the first one refused.
    EXPECT_EQ(collection.p->GetFontFamily(collection.p->GetFontFamilyCount(), &outside.p), E_INVALIDARG);
    EXPECT_EQ(outside.p, nullptr);
    bool sawBox = false;
    for (UINT32 i = 0; i < collection.p->GetFontFamilyCount(); ++i) {
        Held<IDWriteFontFamily> family;
        ASSERT_EQ(collection.p->GetFontFamily(i, &family.p), S_OK);
        ASSERT_GE(family.p->GetFontCount(), 1u);
        Held<IDWriteFont> first;
        ASSERT_EQ(family.p->GetFont(0, &first.p), S_OK);
        Held<IDWriteFontFace> face;
        ASSERT_EQ(first.p->CreateFontFace(&face.p), S_OK);
        Held<IDWriteFontFace1> face1;
        ASSERT_EQ(face.p->QueryInterface(IID_IDWriteFontFace1, face1.out()), S_OK);
        // Only the count is wanted here, so the buffer error this query answers with is ignored.
        UINT32 count = 0;
        face1.p->GetUnicodeRanges(0, nullptr, &count);
        // Only the box font has the mathematical bold A.
        if (count == 11) sawBox = rangesOf(face1.p).back() == std::pair<UINT32, UINT32>{0x1D400, 0x1D400};
    }
    EXPECT_TRUE(sawBox);
}

// The family names of the collection through the first font's Win32 family names.
std::vector<std::u16string> win32FamilyNames() {
    Held<IDWriteFactory> factory;
    factory.p = sharedFactory();
    Held<IDWriteFontCollection> collection;
    EXPECT_EQ(factory.p->GetSystemFontCollection(&collection.p, TRUE), S_OK);
    std::vector<std::u16string> names;
    // A failed EXPECT does not stop the function, so a null collection has to end the loop here.
    for (UINT32 i = 0; collection.p && i < collection.p->GetFontFamilyCount(); ++i) {
        Held<IDWriteFontFamily> family;
        Held<IDWriteFont> font;
        // Families that cannot be opened are skipped, so the result can be shorter than the
        // collection.
        if (collection.p->GetFontFamily(i, &family.p) != S_OK || family.p->GetFont(0, &font.p) != S_OK) continue;
        Held<IDWriteLocalizedStrings> strings;
        BOOL exists = FALSE;
        EXPECT_EQ(font.p->GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES, &strings.p, &exists),
                  S_OK);
        EXPECT_TRUE(exists);
        EXPECT_EQ(strings.p->GetCount(), 1u);
        UINT32 length = 0;
        EXPECT_EQ(strings.p->GetStringLength(0, &length), S_OK);
        // The length leaves out the terminating 0, so the buffer gets one more unit. Filling it
        // with x proves that the call writes the terminator itself.
        std::u16string text(length + 1, u'x');
        EXPECT_EQ(strings.p->GetString(0, text.data(), length + 1), S_OK);
        EXPECT_EQ(text[length], u'\0');
        // Drops the terminator, which would otherwise count as part of the string and break
        // comparisons.
        text.resize(length);
        names.push_back(text);
    }
    return names;
}

TEST(DWrite, FontsGiveTheirFamilysWin32NameAndNoOtherTexts) {
    const std::vector<std::u16string> names = win32FamilyNames();
    EXPECT_NE(std::find(names.begin(), names.end(), std::u16string(boxFace)), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), u"DejaVu Sans"), names.end());

    Held<IDWriteFactory> factory;
    factory.p = sharedFactory();
    Held<IDWriteFontCollection> collection;
    ASSERT_EQ(factory.p->GetSystemFontCollection(&collection.p, TRUE), S_OK);
    Held<IDWriteFontFamily> family;
    ASSERT_EQ(collection.p->GetFontFamily(0, &family.p), S_OK);
    Held<IDWriteFont> font;
    ASSERT_EQ(family.p->GetFont(0, &font.p), S_OK);
    Held<IDWriteLocalizedStrings> strings;
    // Starts as TRUE so that the call has to clear it. A text the font does not have is no error:
    // S_OK, exists FALSE and no strings object.
    BOOL exists = TRUE;
    EXPECT_EQ(font.p->GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_NONE, &strings.p, &exists), S_OK);
    EXPECT_FALSE(exists);
    EXPECT_EQ(strings.p, nullptr);
    EXPECT_EQ(font.p->GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES, nullptr, &exists),
              E_POINTER);

    // The buffer must hold the terminating 0 too; a short one gets an empty string.
    ASSERT_EQ(font.p->GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES, &strings.p, &exists),
              S_OK);
    UINT32 length = 0;
    ASSERT_EQ(strings.p->GetStringLength(0, &length), S_OK);
    ASSERT_GT(length, 0u);
    // Exactly length units, one too few once the terminating 0 is counted.
    std::u16string buffer(length, u'x');
    EXPECT_EQ(strings.p->GetString(0, buffer.data(), length), E_NOT_SUFFICIENT_BUFFER);
    EXPECT_EQ(buffer[0], u'\0');
    // There is one string, at index 0, so index 1 is already out of range.
    EXPECT_EQ(strings.p->GetStringLength(1, &length), E_INVALIDARG);
    EXPECT_EQ(strings.p->GetString(1, buffer.data(), length), E_INVALIDARG);
}

TEST(DWrite, AReplacedFamilyListIsWhatTheCollectionReports) {
    // Read before the list is replaced: it lends a real font to the made-up families and gives the
    // count expected after the restore.
    const std::vector<InstalledFamily> real = listFontFamilies();
    ASSERT_FALSE(real.empty());
    const InstalledFont font = real.front().fonts.front();
    // Families without outline fonts are not in the collection.
    replaceFontFamilies(std::vector<InstalledFamily>{
        {"Trailing  ", true, false, {font}},
        {"Bitmap Only", false, false, {}},
        {"Trailing  ", true, false, {font}},
    });
    const std::vector<std::u16string> names = win32FamilyNames();
    // The configured families come back before anything is compared, so the last check and later
    // tests see them.
    replaceFontFamilies(std::nullopt);
    // Both entries use the same real font, so the name must come from the family entry. Trailing
    // blanks and duplicates are kept as given.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Trailing  ", u"Trailing  "}));
    // After the restore the count must again be that of the real families with at least one font.
    EXPECT_EQ(win32FamilyNames().size(),
              static_cast<std::size_t>(
                  std::count_if(real.begin(), real.end(), [](const InstalledFamily& f) { return !f.fonts.empty(); })));
}

} // namespace
} // namespace host
