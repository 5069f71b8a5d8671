#include "host/kernel/code_pages.h"

#include <iconv.h>
#include <langinfo.h>
#include <unicode/uchar.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/kernel/errors.h"
#include "host/kernel/locale.h"

namespace host {

namespace {

// iconv's name of the UTF-16 form the program holds text in.
constexpr const char* wideCharset = "UTF-16LE";

// The OEM code page of the user's locale, from the locale table; it stays an OEM code page
// under a UTF-8 character set, as the typed Alt codes that use it need.
uint32_t localeOemCodePage() {
    return localeCodePage(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTCODEPAGE);
}

std::string charsetOf(uint32_t codePage) {
    switch (codePage) {
    case CP_ACP:
        return nl_langinfo(CODESET);
    case CP_OEMCP:
        return "CP" + std::to_string(localeOemCodePage());
    case CP_UTF8:
        return "UTF-8";
    case 20127:
        return "ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    default:
        if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
        return "CP" + std::to_string(codePage);
    }
}

// Converts the whole input; a sequence the conversion rejects is replaced and skipped by
// skipBytes bytes, so the result always covers the whole input.
bool convert(const std::string& from, const std::string& to, const char* input, std::size_t length, std::string& output,
             const char* replacement, std::size_t skipBytes) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    output.clear();
    char* in = const_cast<char*>(input);
    std::size_t inLeft = length;
    char chunk[4096];
    while (inLeft > 0) {
        char* out = chunk;
        std::size_t outLeft = sizeof chunk;
        std::size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(chunk, out - chunk);
        if (r != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a sequence cut by the end): replace and go on after it.
        output.append(replacement);
        std::size_t skip = skipBytes < inLeft ? skipBytes : inLeft;
        in += skip;
        inLeft -= skip;
    }
    char* out = chunk;
    std::size_t outLeft = sizeof chunk;
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    output.append(chunk, out - chunk);
    iconv_close(cd);
    return true;
}

// Copies a converted result out, or reports its size when there is no output buffer.
int32_t deliver(const std::string& converted, std::size_t unitSize, void* target, int32_t targetLength) {
    std::size_t units = converted.size() / unitSize;
    if (units > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (targetLength == 0) return static_cast<int32_t>(units);
    if (units > static_cast<std::size_t>(targetLength)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(target, converted.data(), converted.size());
    return static_cast<int32_t>(units);
}

// The code pages of the IBM PC's character sets, which show glyphs for the control codes.
constexpr uint32_t glyphCodePages[] = {437, 720, 737, 775, 850, 852, 855, 857, 858,
                                       860, 861, 862, 863, 864, 865, 866, 869};

bool hasControlGlyphs(uint32_t codePage) {
    if (codePage == CP_OEMCP) codePage = localeOemCodePage();
    for (uint32_t c : glyphCodePages)
        if (c == codePage) return true;
    return false;
}

// The glyphs of the control codes 1 to 31, then that of 127.
constexpr char16_t controlGlyphs[] =
    u"\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C"
    u"\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194"
    u"\u25B2\u25BC\u2302";

// Replaces the control codes of a single-byte conversion by their glyphs.
void useGlyphs(std::string& converted) {
    for (std::size_t i = 0; i + 1 < converted.size(); i += 2) {
        const auto unit =
            static_cast<uint16_t>(static_cast<uint8_t>(converted[i]) | static_cast<uint8_t>(converted[i + 1]) << 8);
        char16_t glyph = 0;
        if (unit >= 1 && unit <= 31) glyph = controlGlyphs[unit - 1];
        if (unit == 127) glyph = controlGlyphs[31];
        if (!glyph) continue;
        converted[i] = static_cast<char>(glyph & 0xFF);
        converted[i + 1] = static_cast<char>(glyph >> 8);
    }
}

struct LeadByteRanges {
    uint32_t codePage;
    uint8_t ranges[4];
};

// The double-byte code pages of the locale table and their lead bytes.
constexpr LeadByteRanges doubleByteCodePages[] = {
    {932, {0x81, 0x9F, 0xE0, 0xFC}},
    {936, {0x81, 0xFE, 0, 0}},
    {949, {0x81, 0xFE, 0, 0}},
    {950, {0x81, 0xFE, 0, 0}},
};

bool canConvert(uint32_t codePage) {
    iconv_t cd = iconv_open(charsetOf(codePage).c_str(), wideCharset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

uint32_t mapCodePoints(char16_t* text, uint32_t length, UChar32 (*map)(UChar32)) {
    uint32_t i = 0;
    while (i < length) {
        uint32_t start = i;
        UChar32 c;
        U16_NEXT(text, i, length, c);
        UChar32 mapped = map(c);
        // The call keeps the length: a mapping that would change it leaves the character as it is.
        if (U16_LENGTH(mapped) != static_cast<int32_t>(i - start)) continue;
        uint32_t j = start;
        U16_APPEND_UNSAFE(text, j, mapped);
    }
    return length;
}

uint32_t icuUpper(char16_t* text, uint32_t length) {
    return mapCodePoints(text, length, u_toupper);
}
uint32_t icuLower(char16_t* text, uint32_t length) {
    return mapCodePoints(text, length, u_tolower);
}

CaseMappingBackend installedCaseMapping{icuUpper, icuLower};

} // namespace

int32_t MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* bytes, int32_t count, char16_t* wide,
                            int32_t wideLength) {
    if (!bytes || count == 0 || count < -1 || wideLength < 0 || (wideLength > 0 && !wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t length = count == -1 ? std::strlen(bytes) + 1 : static_cast<std::size_t>(count);
    std::string converted;
    if (!convert(charsetOf(codePage), wideCharset, bytes, length, converted, "\xFD\xFF", 1)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((flags & MB_USEGLYPHCHARS) && hasControlGlyphs(codePage)) useGlyphs(converted);
    return deliver(converted, sizeof(char16_t), wide, wideLength);
}

int32_t WideCharToMultiByte(uint32_t codePage, uint32_t, const char16_t* wide, int32_t count, char* bytes,
                            int32_t byteLength, const char* defaultChar, int32_t* usedDefaultChar) {
    if (!wide || count == 0 || count < -1 || byteLength < 0 || (byteLength > 0 && !bytes) || defaultChar) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t length = count == -1 ? std::char_traits<char16_t>::length(wide) + 1 : static_cast<std::size_t>(count);
    std::string charset = charsetOf(codePage);
    const char* replacement = codePage == CP_UTF8 ? "\xEF\xBF\xBD" : "?";
    std::string converted;
    if (!convert(wideCharset, charset, reinterpret_cast<const char*>(wide), length * sizeof(char16_t), converted,
                 replacement, sizeof(char16_t))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (usedDefaultChar) *usedDefaultChar = 0;
    return deliver(converted, 1, bytes, byteLength);
}

bool GetCPInfo(uint32_t codePage, CPINFO* info) {
    if (codePage == CP_ACP) codePage = GetACP();
    if (codePage == CP_OEMCP) codePage = localeOemCodePage();
    if (!info || codePage == CP_ACP || codePage == CP_OEMCP || !canConvert(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *info = {};
    info->MaxCharSize = codePage == CP_UTF8 ? 4 : 1;
    info->DefaultChar[0] = '?';
    for (const LeadByteRanges& d : doubleByteCodePages) {
        if (d.codePage != codePage) continue;
        info->MaxCharSize = 2;
        std::memcpy(info->LeadByte, d.ranges, sizeof d.ranges);
    }
    return true;
}

uint32_t CharUpperBuffW(char16_t* text, uint32_t length) {
    return installedCaseMapping.upper(text, length);
}

uint32_t CharLowerBuffW(char16_t* text, uint32_t length) {
    return installedCaseMapping.lower(text, length);
}

CaseMappingBackend setCaseMappingBackend(CaseMappingBackend backend) {
    CaseMappingBackend previous = installedCaseMapping;
    installedCaseMapping = backend;
    return previous;
}

CaseMappingBackend icuCaseMappingBackend() {
    return {icuUpper, icuLower};
}

void forEachSimpleCaseFolding(const std::function<void(uint32_t codePoint, uint32_t folded)>& visit) {
    // Only characters that change under full folding can change under simple folding.
    UErrorCode status = U_ZERO_ERROR;
    USet* changing = uset_openEmpty();
    uset_applyIntPropertyValue(changing, UCHAR_CHANGES_WHEN_CASEFOLDED, 1, &status);
    if (U_SUCCESS(status)) {
        int32_t ranges = uset_getItemCount(changing);
        for (int32_t r = 0; r < ranges; ++r) {
            UChar32 first = 0, last = 0;
            UErrorCode itemStatus = U_ZERO_ERROR;
            if (uset_getItem(changing, r, &first, &last, nullptr, 0, &itemStatus) != 0) continue;
            for (UChar32 c = first; c <= last; ++c) {
                UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
                if (folded != c) visit(static_cast<uint32_t>(c), static_cast<uint32_t>(folded));
            }
        }
    }
    uset_close(changing);
}

} // namespace host
