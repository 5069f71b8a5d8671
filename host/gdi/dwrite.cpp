// The DirectWrite-shaped font interface over fontconfig's font list and the faces of fonts.h.
#include "host/gdi/dwrite.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/gdi/fonts/font_face.h"
#include "host/gdi/fonts/font_matching.h"
#include "host/gdi/fonts/unicode_ranges.h"
#include "host/kernel/file_names.h"

namespace host {

namespace {

// COM's counting for one interface; the object ends with its last reference.
template <typename Interface> class Counted : public Interface {
public:
    // Answers IUnknown here and leaves other interfaces to query(), which the derived class
    // overrides when it has more to offer. An unknown iid leaves null in *object, and the count
    // rises only on success, so a failed call leaves the caller nothing to release.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = iid == IID_IUnknown ? static_cast<IUnknown*>(this) : query(iid);
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++count_; }
    // The decremented value is kept in n because the object, count_ included, may be gone after
    // the delete. The decrement is atomic, so of several threads releasing at once just one sees
    // 0.
    ULONG Release() override {
        const ULONG n = --count_;
        if (n == 0) delete this;
        return n;
    }

protected:
    // Virtual so that the delete in Release runs the derived destructor and frees the strings,
    // lists and face reference held there.
    virtual ~Counted() = default;
    // The object as the interface iid names, or null.
    virtual void* query(REFIID) { return nullptr; }

private:
    // Starts at 1, the creator's own reference. That is why the methods below hand out a new
    // object without calling AddRef.
    std::atomic<ULONG> count_{1};
};

// Shares ownership of the face, so it stays usable after the font, family or collection it came
// from is released.
class FontFace1 final : public Counted<IDWriteFontFace1> {
public:
    explicit FontFace1(std::shared_ptr<FontFace> face)
        : face_(std::move(face)) {}
    // FreeType keeps a named instance's number in the bits above the low 16, so the mask leaves
    // the index within the file: 0x00020001 gives 1.
    UINT32 GetIndex() override { return face_->face() ? static_cast<UINT32>(face_->face()->face_index & 0xFFFF) : 0; }
    HRESULT GetUnicodeRanges(UINT32 maxRangeCount, DWRITE_UNICODE_RANGE* ranges, UINT32* actualCount) override {
        const std::vector<CodePointRange>& all = faceCodePointRanges(*face_);
        const auto count = static_cast<UINT32>(all.size());
        if (actualCount) *actualCount = count;
        // Tested before the null check so that a caller can ask for the size first: with 3 ranges,
        // a call with 0 places and null ranges stores 3 in actualCount and ends here. A second
        // call with room for 3 then copies them.
        if (maxRangeCount < count) return E_NOT_SUFFICIENT_BUFFER;
        if (count > 0 && !ranges) return E_INVALIDARG;
        for (UINT32 i = 0; i < count; ++i) ranges[i] = {all[i].first, all[i].last};
        return S_OK;
    }

private:
    // Each cast to the named interface comes before the conversion to void*, since the caller will
    // use the raw pointer as exactly that type.
    void* query(REFIID iid) override {
        if (iid == IID_IDWriteFontFace) return static_cast<IDWriteFontFace*>(this);
        if (iid == IID_IDWriteFontFace1) return static_cast<IDWriteFontFace1*>(this);
        return nullptr;
    }
    std::shared_ptr<FontFace> face_;
};

// Shared by both ways of getting a face, from a listed font and from a device context. A null face
// becomes DWRITE_E_NOFONT with *out already null.
HRESULT newFace(const std::shared_ptr<FontFace>& face, IDWriteFontFace** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!face) return DWRITE_E_NOFONT;
    *out = new FontFace1(face);
    return S_OK;
}

class LocalizedStrings final : public Counted<IDWriteLocalizedStrings> {
public:
    explicit LocalizedStrings(std::u16string text)
        : text_(std::move(text)) {}
    UINT32 GetCount() override { return 1; }
    HRESULT GetStringLength(UINT32 index, UINT32* length) override {
        if (!length) return E_POINTER;
        *length = 0;
        if (index != 0) return E_INVALIDARG;
        *length = static_cast<UINT32>(text_.size());
        return S_OK;
    }
    HRESULT GetString(UINT32 index, char16_t* buffer, UINT32 size) override {
        if (!buffer && size > 0) return E_POINTER;
        if (size > 0) buffer[0] = 0;
        if (index != 0) return E_INVALIDARG;
        // Equality fails too, because the terminating 0 needs a place: "Arial" has 5 units, so
        // size 5 is refused and size 6 succeeds. Size 0 with a null buffer also ends here.
        if (size <= text_.size()) return E_NOT_SUFFICIENT_BUFFER;
        std::copy(text_.begin(), text_.end(), buffer);
        buffer[text_.size()] = 0;
        return S_OK;
    }

private:
    std::u16string text_;
};

// Holds its own copies of the font entry and family name, so it does not depend on the family
// object that made it.
class Font final : public Counted<IDWriteFont> {
public:
    Font(InstalledFont font, std::string family)
        : font_(std::move(font))
        , family_(std::move(family)) {}
    HRESULT CreateFontFace(IDWriteFontFace** face) override {
        return newFace(FontFace::open(font_.file, font_.index), face);
    }
    HRESULT GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_ID id, IDWriteLocalizedStrings** strings,
                                    BOOL* exists) override {
        if (!strings || !exists) return E_POINTER;
        *strings = nullptr;
        *exists = FALSE;
        // A text that is not offered counts as success, so callers must look at exists before
        // using strings.
        if (id != DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES) return S_OK;
        *strings = new LocalizedStrings(wideName(family_));
        *exists = TRUE;
        return S_OK;
    }

private:
    InstalledFont font_;
    // The family's name as listed, which may differ from the font's own first name.
    std::string family_;
};

class FontFamily final : public Counted<IDWriteFontFamily> {
public:
    explicit FontFamily(InstalledFamily family)
        : family_(std::move(family)) {}
    UINT32 GetFontCount() override { return static_cast<UINT32>(family_.fonts.size()); }
    HRESULT GetFont(UINT32 index, IDWriteFont** font) override {
        if (!font) return E_POINTER;
        *font = nullptr;
        if (index >= family_.fonts.size()) return E_INVALIDARG;
        *font = new Font(family_.fonts[index], family_.name);
        return S_OK;
    }

private:
    InstalledFamily family_;
};

class FontCollection final : public Counted<IDWriteFontCollection> {
public:
    FontCollection() {
        // Families without fonts are dropped, so index 0 is valid in each family handed out. The
        // list is filled only here, which keeps indices steady for the life of the collection.
        for (InstalledFamily& family : listFontFamilies())
            if (!family.fonts.empty()) families_.push_back(std::move(family));
    }
    UINT32 GetFontFamilyCount() override { return static_cast<UINT32>(families_.size()); }
    HRESULT GetFontFamily(UINT32 index, IDWriteFontFamily** family) override {
        if (!family) return E_POINTER;
        *family = nullptr;
        if (index >= families_.size()) return E_INVALIDARG;
        *family = new FontFamily(families_[index]);
        return S_OK;
    }

private:
    std::vector<InstalledFamily> families_;
};

class GdiInterop final : public Counted<IDWriteGdiInterop> {
public:
    HRESULT CreateFontFaceFromHdc(HDC dc, IDWriteFontFace** face) override { return newFace(selectedFace(dc), face); }
};

class Factory final : public Counted<IDWriteFactory> {
public:
    HRESULT GetSystemFontCollection(IDWriteFontCollection** collection, BOOL /*checkForUpdates*/) override {
        // Each call reads fontconfig's list as it is now, so an update is always seen.
        if (!collection) return E_POINTER;
        *collection = new FontCollection;
        return S_OK;
    }
    HRESULT GetGdiInterop(IDWriteGdiInterop** interop) override {
        if (!interop) return E_POINTER;
        *interop = new GdiInterop;
        return S_OK;
    }

private:
    void* query(REFIID iid) override {
        return iid == IID_IDWriteFactory ? static_cast<IDWriteFactory*>(this) : nullptr;
    }
};

} // namespace

// Arguments are checked before any object is made or counted, so a failing call leaves *factory
// null and no reference to give back.
HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE type, REFIID iid, IUnknown** factory) {
    if (!factory) return E_POINTER;
    *factory = nullptr;
    if (type != DWRITE_FACTORY_TYPE_SHARED && type != DWRITE_FACTORY_TYPE_ISOLATED) return E_INVALIDARG;
    if (iid != IID_IDWriteFactory && iid != IID_IUnknown) return E_NOINTERFACE;
    if (type == DWRITE_FACTORY_TYPE_ISOLATED) {
        *factory = new Factory;
        return S_OK;
    }
    // The shared factory keeps the reference it is made with for the life of the process.
    static Factory* const shared = new Factory;
    // The first caller raises the count from 1 to 2, and its Release brings it back to 1, so
    // balanced callers never destroy the shared object.
    shared->AddRef();
    *factory = shared;
    return S_OK;
}

} // namespace host
