/*
 * Collects the installed font family names on a thread of its own, publishes them, then shapes a
 * sample text in each family. The names come from DirectWrite when it is usable and otherwise from
 * GDI's enumeration, both filling the same kind of keyed list. Publishing comes before the
 * shaping, so a stop request during the loop costs no names. Each family's font is first fitted to
 * a common pixel height by measuring it.
 */
#include "drawing/shaping/font_warmup.h"

#include <atomic>
#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/fallback/font_coverage.h"
#include "drawing/shaping/shaped_text.h"
#include "drawing/text/gdi_fonts.h"
#include "drawing/text/text_extents.h"
#include "host/gdi/dwrite.h"
#include "host/gdi/fonts.h"

namespace zt {

namespace {

std::atomic<FontWarmupFamilyHook> familyHook{nullptr};

// Returns 1 for skipped families too, because 0 would end GDI's enumeration. The list arrives
// through the LPARAM that listGdiFontFamilies passes.
int32_t receiveGdiFamily(const host::LOGFONTW* font, const host::TEXTMETRICW*, host::DWORD fontType,
                         host::LPARAM data) {
    auto& list = *reinterpret_cast<KeyedList*>(data);
    const Char* face = font->lfFaceName;
    std::size_t length = 0;
    while (length < fontFamilyNameLimit - 1 && face[length]) ++length;
    const String name(face, length);
    if (name.empty() || name[0] == verticalFontPrefix || list.indexOfKey(name) >= 0) return 1;
    const uint8_t pitch = font->lfPitchAndFamily;
    // TrueType counts as scalable outright, a device font only with the variable pitch bit; any
    // other type does not.
    const bool scalable =
        (fontType & host::TRUETYPE_FONTTYPE) || ((fontType & host::DEVICE_FONTTYPE) && (pitch & host::VARIABLE_PITCH));
    list.add(name, new FontFamilyEntry(name, scalable, (pitch & host::FIXED_PITCH) != 0));
    return 1;
}

// The first Win32 family name of the family's first font; empty when it has none.
String win32FamilyName(host::IDWriteFontFamily& family) {
    ComHeld<host::IDWriteFont> font;
    if (family.GetFontCount() == 0 || host::FAILED(family.GetFont(0, &font.p))) return {};
    ComHeld<host::IDWriteLocalizedStrings> strings;
    host::BOOL exists = host::FALSE;
    // The call can succeed and still find no such string, which it reports through exists, so both
    // are checked.
    if (host::FAILED(font.p->GetInformationalStrings(host::DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES, &strings.p,
                                                     &exists)) ||
        !exists || !strings.p)
        return {};
    host::UINT32 length = 0;
    if (host::FAILED(strings.p->GetStringLength(0, &length))) return {};
    // GetStringLength leaves out the terminator but GetString needs room for it: a name of 5 takes
    // a buffer of 6, and the String is made from 5.
    std::vector<Char> text(static_cast<std::size_t>(length) + 1);
    if (host::FAILED(strings.p->GetString(0, text.data(), length + 1))) return {};
    return String(text.data(), length);
}

} // namespace

FontWarmupFactory fontWarmupFactory = nullptr;

Ref<FontWarmupThread> FontWarmupThread::create() {
    Ref<FontWarmupThread> thread = Ref<FontWarmupThread>::adopt(new FontWarmupThread);
    FontWarmupThread* self = thread.get();
    // The thread body captures a bare pointer and so holds no reference of its own; the object has
    // to outlive warmUp.
    thread->start([self] { self->warmUp(); }, false);
    return thread;
}

FontWarmupThread* makeFontWarmupThread() {
    return FontWarmupThread::create().detach();
}

void FontWarmupThread::warmUp() {
    Ref<KeyedList> list = Ref<KeyedList>::adopt(new KeyedList);
    // Set before filling, because receiveGdiFamily looks up each name in this list before adding
    // it.
    list->setIgnoreCase(true);
    list->setSorted(true);
    if (isDirectWriteUsable())
        listDirectWriteFontFamilies(*list);
    else
        listGdiFontFamilies(*list);
    list->setSorted(false);
    // The result takes the entries' values over; the local list only lets go of its slots.
    setResult(*list);
    const String sample = fontWarmupSample;
    for (int32_t i = 0; i < list->count(); ++i) {
        // The lock covers just the read of the flag, not the slow shaping, so a stop takes effect
        // between two families.
        lock();
        const bool stop = flag();
        unlock();
        if (stop) break;
        if (FontWarmupFamilyHook hook = familyHook.load(std::memory_order_acquire)) hook(this, i);
        FontSpec font = makeFontSpec(FaceName(list->keyAt(i)), fontWarmupStartSize, 0, fontWarmupTextColor,
                                     fontWarmupBackground, true);
        font.size = fontSizeForPixelHeight(font, fontWarmupPixelHeight);
        Ref<ShapedText> text = ShapedText::create(font, 0);
        text->insertText(1, sample, 1, static_cast<int32_t>(sample.size()));
    }
}

void listGdiFontFamilies(KeyedList& list) {
    ScreenContext screen;
    // With a null family name GDI reports one font for each family, not every style.
    host::EnumFontFamiliesW(screen.dc(), nullptr, receiveGdiFamily, reinterpret_cast<host::LPARAM>(&list));
}

bool listDirectWriteFontFamilies(KeyedList& list) {
    ComHeld<host::IDWriteFactory> factory;
    factory.p = sharedDirectWriteFactory();
    if (!factory.p) return false;
    ComHeld<host::IDWriteFontCollection> collection;
    // TRUE has DirectWrite check for fonts installed or removed since the collection was last
    // built.
    if (host::FAILED(factory.p->GetSystemFontCollection(&collection.p, host::TRUE)) || !collection.p) return false;
    bool added = false;
    const host::UINT32 count = collection.p->GetFontFamilyCount();
    for (host::UINT32 i = 0; i < count; ++i) {
        ComHeld<host::IDWriteFontFamily> family;
        if (host::FAILED(collection.p->GetFontFamily(i, &family.p)) || !family.p) continue;
        String name = win32FamilyName(*family.p);
        while (!name.empty() && name.back() < fontFamilyNameTrimBelow) name.pop_back();
        // A family without the name (or with nothing but blanks) has nothing to list it by.
        if (name.empty() || name.size() >= fontFamilyNameLimit) continue;
        // Entered by name alone, without the FontFamilyEntry that the GDI path attaches.
        list.addKey(name);
        added = true;
    }
    return added;
}

// Scales the size by wanted over measured height, then measures again, since real heights do not
// follow the size exactly. Size 10 measuring 16 with 20 wanted becomes 12.5.
float fontSizeForPixelHeight(const FontSpec& font, int32_t pixelHeight) {
    FontExtents extents;
    fontExtentsOfFont(extents, font);
    // A height of 0 is measured once more before giving up.
    if (extents.height == 0) fontExtentsOfFont(extents, font);
    // Nothing to scale by: the size stays.
    if (extents.height == 0) return font.size;
    FontSpec sized = font;
    sized.size = static_cast<float>(static_cast<double>(font.size) * pixelHeight / extents.height);
    fontExtentsOfFont(extents, sized);
    // Only a result that is too tall is corrected, by its excess relative to the wanted height: 21
    // against 20 takes 0.05 off, 12.5 to 12.45.
    if (pixelHeight < extents.height)
        sized.size += static_cast<float>(static_cast<double>(pixelHeight - extents.height) / pixelHeight);
    return sized.size;
}

// The release store pairs with the acquire load in warmUp, so what the caller wrote before setting
// the hook is visible when it runs. Null turns the hook off.
void setFontWarmupFamilyHook(FontWarmupFamilyHook hook) {
    familyHook.store(hook, std::memory_order_release);
}

} // namespace zt
