#pragma once
// Code-page conversion and case mapping in the shape of the system calls the text functions
// use: MultiByteToWideChar/WideCharToMultiByte over iconv, the code pages' lead bytes (GetCPInfo),
// CharUpperBuffW/CharLowerBuffW over ICU's simple case mappings, and the simple case folding
// data the folding pages are built from.
#include <cstdint>
#include <functional>

namespace host {

constexpr uint32_t CP_ACP = 0;   // the system's 8-bit code page: the locale's character set
constexpr uint32_t CP_OEMCP = 1; // the locale's OEM code page (437 for US English), whatever its character set
constexpr uint32_t CP_UTF8 = 65001;

// MultiByteToWideChar flags.
// The OEM code pages' glyphs (smileys, arrows, a house) for the control codes 1 to 31 and 127.
constexpr uint32_t MB_USEGLYPHCHARS = 4;

// Converts count bytes (-1: up to and including a terminating zero) to UTF-16. With
// wideLength 0 the number of units needed is returned and nothing is written. Returns 0 with
// ERROR_INSUFFICIENT_BUFFER when the output does not fit and ERROR_INVALID_PARAMETER for an
// unknown code page. Bytes that are invalid in the code page become U+FFFD.
int32_t MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* bytes, int32_t count, char16_t* wide,
                            int32_t wideLength);

// Converts count units (-1: up to and including a terminating zero) to the code page. With
// byteLength 0 the number of bytes needed is returned. Characters the code page cannot hold
// become '?' (U+FFFD in UTF-8); defaultChar must be null and usedDefaultChar may be.
int32_t WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* wide, int32_t count, char* bytes,
                            int32_t byteLength, const char* defaultChar, int32_t* usedDefaultChar);

struct CPINFO {
    uint32_t MaxCharSize;
    uint8_t DefaultChar[2];
    // Up to six ranges of lead bytes as (first, last) pairs, ended by a pair of zeros.
    uint8_t LeadByte[12];
};

// CP_ACP and CP_OEMCP stand for the system's code pages (host/kernel/locale.h). False with
// ERROR_INVALID_PARAMETER for a code page that cannot be converted.
bool GetCPInfo(uint32_t codePage, CPINFO* info);

// Map the text in place to upper or lower case, code point by code point (a surrogate pair as
// one), keeping the length; return the number of units processed.
uint32_t CharUpperBuffW(char16_t* text, uint32_t length);
uint32_t CharLowerBuffW(char16_t* text, uint32_t length);

// The backend of the two case calls; tests put a recording one in place.
struct CaseMappingBackend {
    uint32_t (*upper)(char16_t* text, uint32_t length);
    uint32_t (*lower)(char16_t* text, uint32_t length);
};
// Installs a backend and returns the previous one; the default maps through ICU.
CaseMappingBackend setCaseMappingBackend(CaseMappingBackend backend);
CaseMappingBackend icuCaseMappingBackend();

// Calls visit for every code point whose simple case folding differs from itself, in
// increasing order.
void forEachSimpleCaseFolding(const std::function<void(uint32_t codePoint, uint32_t folded)>& visit);

} // namespace host
