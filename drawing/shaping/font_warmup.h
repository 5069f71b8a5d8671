#pragma once
// The font warm-up thread: it lists the installed font families and lays a short sample out in
// each, on a thread of its own, so that the fonts, their fallback records and coverage sets are
// ready before the user interface needs them. The list of families is the worker's result.
#include <cstdint>
#include <utility>

#include "drawing/color/font_record.h"
#include "foundation/containers/keyed_list.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/threads/worker_object.h"

namespace zt {

// What the GDI listing knows of a family.
class FontFamilyEntry : public RefCountedObject {
public:
    FontFamilyEntry(String familyName, bool isScalable, bool isFixedPitch)
        : name(std::move(familyName))
        , scalable(isScalable)
        , fixedPitch(isFixedPitch) {}

    String name;
    bool scalable = false;
    bool fixedPitch = false;
};

// Its result maps the family names, sorted ignoring case, to FontFamilyEntry objects (GDI's
// listing) or to nothing (the DirectWrite-like one); it is set before the first family is laid
// out. Setting the worker's flag stops the work between two families.
class FontWarmupThread : public KeyedListWorker {
public:
    // A new thread, already started.
    static Ref<FontWarmupThread> create();

private:
    FontWarmupThread() = default;
    void warmUp();
};

// Makes a new, started warm-up thread; the caller holds the reference it answers. The shaped-text
// module installs it.
using FontWarmupFactory = FontWarmupThread* (*)();
extern FontWarmupFactory fontWarmupFactory;
FontWarmupThread* makeFontWarmupThread();

// GDI's families, each once: faces that are empty or start with '@' (vertical-writing variants)
// are left out.
void listGdiFontFamilies(KeyedList& list);
// The DirectWrite-like collection's families by their Win32 family names, trailing controls and
// blanks cut off, names of 32 characters or more left out, as keys without values; true when at
// least one was added.
bool listDirectWriteFontFamilies(KeyedList& list);

// The size (points) at which the font is pixelHeight pixels high, or just below. A font that
// measures no height at all keeps its size.
float fontSizeForPixelHeight(const FontSpec& font, int32_t pixelHeight);

// Tests: called on the warm-up thread before each family is laid out (0-based index); null for
// none.
using FontWarmupFamilyHook = void (*)(FontWarmupThread* thread, int32_t family);
void setFontWarmupFamilyHook(FontWarmupFamilyHook hook);

} // namespace zt
