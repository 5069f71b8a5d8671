// The DirectWrite-shaped font interface over fontconfig's font list and the faces of fonts.h.
#include "host/gdi/dwrite.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/gdi/fonts/font_face.h"
#include "host/gdi/fonts/font_matching.h"
#include "host/gdi/fonts/unicode_ranges.h"

namespace host {

namespace {

// COM's counting for one interface; the object ends with its last reference.
template <typename Interface> class Counted : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = iid == IID_IUnknown ? static_cast<IUnknown*>(this) : query(iid);
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override {
        const ULONG n = --count_;
        if (n == 0) delete this;
        return n;
    }

protected:
    virtual ~Counted() = default;
    // The object as the interface iid names, or null.
    virtual void* query(REFIID) { return nullptr; }

private:
    std::atomic<ULONG> count_{1};
};

class FontFace1 final : public Counted<IDWriteFontFace1> {
public:
    explicit FontFace1(std::shared_ptr<FontFace> face)
        : face_(std::move(face)) {}
    UINT32 GetIndex() override { return face_->face() ? static_cast<UINT32>(face_->face()->face_index & 0xFFFF) : 0; }
    HRESULT GetUnicodeRanges(UINT32 maxRangeCount, DWRITE_UNICODE_RANGE* ranges, UINT32* actualCount) override {
        const std::vector<CodePointRange>& all = faceCodePointRanges(*face_);
        const auto count = static_cast<UINT32>(all.size());
        if (actualCount) *actualCount = count;
        if (maxRangeCount < count) return E_NOT_SUFFICIENT_BUFFER;
        if (count > 0 && !ranges) return E_INVALIDARG;
        for (UINT32 i = 0; i < count; ++i) ranges[i] = {all[i].first, all[i].last};
        return S_OK;
    }

private:
    void* query(REFIID iid) override {
        if (iid == IID_IDWriteFontFace) return static_cast<IDWriteFontFace*>(this);
        if (iid == IID_IDWriteFontFace1) return static_cast<IDWriteFontFace1*>(this);
        return nullptr;
    }
    std::shared_ptr<FontFace> face_;
};

HRESULT newFace(const std::shared_ptr<FontFace>& face, IDWriteFontFace** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!face) return DWRITE_E_NOFONT;
    *out = new FontFace1(face);
    return S_OK;
}

class Font final : public Counted<IDWriteFont> {
public:
    explicit Font(InstalledFont font)
        : font_(std::move(font)) {}
    HRESULT CreateFontFace(IDWriteFontFace** face) override {
        return newFace(FontFace::open(font_.file, font_.index), face);
    }

private:
    InstalledFont font_;
};

class FontFamily final : public Counted<IDWriteFontFamily> {
public:
    explicit FontFamily(std::vector<InstalledFont> fonts)
        : fonts_(std::move(fonts)) {}
    UINT32 GetFontCount() override { return static_cast<UINT32>(fonts_.size()); }
    HRESULT GetFont(UINT32 index, IDWriteFont** font) override {
        if (!font) return E_POINTER;
        *font = nullptr;
        if (index >= fonts_.size()) return E_INVALIDARG;
        *font = new Font(fonts_[index]);
        return S_OK;
    }

private:
    std::vector<InstalledFont> fonts_;
};

class FontCollection final : public Counted<IDWriteFontCollection> {
public:
    FontCollection() {
        for (InstalledFont& font : listInstalledFonts()) {
            if (families_.empty() || families_.back().front().family != font.family) families_.emplace_back();
            families_.back().push_back(std::move(font));
        }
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
    std::vector<std::vector<InstalledFont>> families_;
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
    shared->AddRef();
    *factory = shared;
    return S_OK;
}

} // namespace host
