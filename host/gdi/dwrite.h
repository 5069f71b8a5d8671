#pragma once
// A small font interface in DirectWrite's shape: the shared factory, the system font collection
// (fontconfig's outline fonts grouped by family, with their family names), font faces made from a collection's font or
// from the font selected into a GDI context, and the Unicode ranges of a face. Objects are counted as COM counts them;
// the shared factory lives as long as the process.
#include <cstdint>

#include "host/gdi/gdi.h"
#include "host/shell/com.h"
#include "host/winsys/unknown.h"

namespace host {

using UINT32 = uint32_t;

enum DWRITE_FACTORY_TYPE : int32_t { DWRITE_FACTORY_TYPE_SHARED = 0, DWRITE_FACTORY_TYPE_ISOLATED = 1 };

constexpr HRESULT E_NOT_SUFFICIENT_BUFFER = HRESULT_FROM_WIN32(122);
// No font answers the request (a context whose font has no face).
constexpr HRESULT DWRITE_E_NOFONT = static_cast<HRESULT>(0x88985002);

constexpr IID IID_IDWriteFactory{0xb859ee5a, 0xd838, 0x4b5b, {0xa2, 0xe8, 0x1a, 0xdc, 0x7d, 0x93, 0xdb, 0x48}};
constexpr IID IID_IDWriteFontFace{0x5f49804d, 0x7024, 0x4d43, {0xbf, 0xa9, 0xd2, 0x59, 0x84, 0xf5, 0x38, 0x49}};
constexpr IID IID_IDWriteFontFace1{0xa71efdb4, 0x9fdb, 0x4838, {0xad, 0x90, 0xcf, 0xc3, 0xbe, 0x8c, 0x3d, 0xaf}};

// Inclusive.
struct DWRITE_UNICODE_RANGE {
    UINT32 first;
    UINT32 last;
};

class IDWriteFontFace : public IUnknown {
public:
    virtual UINT32 GetIndex() = 0;

protected:
    ~IDWriteFontFace() = default;
};

class IDWriteFontFace1 : public IDWriteFontFace {
public:
    // Every code point the face maps, in ascending ranges. actualCount receives the number of
    // ranges; with fewer than that many places the answer is E_NOT_SUFFICIENT_BUFFER and nothing is
    // written.
    virtual HRESULT GetUnicodeRanges(UINT32 maxRangeCount, DWRITE_UNICODE_RANGE* ranges, UINT32* actualCount) = 0;

protected:
    ~IDWriteFontFace1() = default;
};

// Only the family names GDI knows the font by are answered.
enum DWRITE_INFORMATIONAL_STRING_ID : int32_t {
    DWRITE_INFORMATIONAL_STRING_NONE = 0,
    DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES = 11,
};

// Texts by locale; ours hold one, in the font's own language.
class IDWriteLocalizedStrings : public IUnknown {
public:
    virtual UINT32 GetCount() = 0;
    // The length of string index in UTF-16 units, without the terminating 0.
    virtual HRESULT GetStringLength(UINT32 index, UINT32* length) = 0;
    // Copies the string and a terminating 0; E_NOT_SUFFICIENT_BUFFER (an empty string written)
    // when size does not exceed its length.
    virtual HRESULT GetString(UINT32 index, char16_t* buffer, UINT32 size) = 0;

protected:
    ~IDWriteLocalizedStrings() = default;
};

class IDWriteFont : public IUnknown {
public:
    virtual HRESULT CreateFontFace(IDWriteFontFace** face) = 0;
    // The texts of id; exists FALSE and no strings (S_OK) for a text the font does not have.
    virtual HRESULT GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_ID id, IDWriteLocalizedStrings** strings,
                                            BOOL* exists) = 0;

protected:
    ~IDWriteFont() = default;
};

class IDWriteFontFamily : public IUnknown {
public:
    virtual UINT32 GetFontCount() = 0;
    virtual HRESULT GetFont(UINT32 index, IDWriteFont** font) = 0;

protected:
    ~IDWriteFontFamily() = default;
};

class IDWriteFontCollection : public IUnknown {
public:
    virtual UINT32 GetFontFamilyCount() = 0;
    virtual HRESULT GetFontFamily(UINT32 index, IDWriteFontFamily** family) = 0;

protected:
    ~IDWriteFontCollection() = default;
};

class IDWriteGdiInterop : public IUnknown {
public:
    // The face of the font selected into the context; DWRITE_E_NOFONT when there is none.
    virtual HRESULT CreateFontFaceFromHdc(HDC dc, IDWriteFontFace** face) = 0;

protected:
    ~IDWriteGdiInterop() = default;
};

class IDWriteFactory : public IUnknown {
public:
    // checkForUpdates reads fontconfig's font list again.
    virtual HRESULT GetSystemFontCollection(IDWriteFontCollection** collection, BOOL checkForUpdates) = 0;
    virtual HRESULT GetGdiInterop(IDWriteGdiInterop** interop) = 0;

protected:
    ~IDWriteFactory() = default;
};

// The shared factory (a new reference to the one object) or a new isolated one, for
// IID_IDWriteFactory or IID_IUnknown; E_NOINTERFACE for another interface.
HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE type, REFIID iid, IUnknown** factory);

} // namespace host
