#pragma once
// The operating-system version, read once at start-up, and its coarse classification, which
// decides which system paths the program takes (the file dialogs, the title bar, font fallback,
// shaping, the graphics device).
#include <cstdint>

#include "foundation/core/types.h"

namespace zt {

struct OsVersion {
    int32_t platformId = 0; // 1: the old 16/32-bit family, 2: the NT family
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0; // on platform 1 only the low 16 bits
    AnsiString servicePack;
};

// All zero and empty until the version module starts, and also when the query failed.
extern OsVersion osVersion;

enum class WindowsVersionClass : int32_t {
    unknown = 0,
    windows95 = 1, // 4.0 of either family
    windows95Osr2 = 2,
    windows98 = 3,
    windows98SecondEdition = 4,
    windowsMe = 5,
    windowsNt3 = 6,
    windows2000 = 7,
    windowsXp = 8,
    windowsServer2003 = 9,
    windowsVista = 10,
    windows7 = 11,
    windows8 = 12,
    windows81OrLater = 13,
};

// Fills osVersion from the system; a failed query leaves it as it was.
void readOsVersion();
// The class of osVersion as it is now (never windows95Osr2).
WindowsVersionClass classifyWindowsVersion();
// The class kept when the version-class module started.
WindowsVersionClass windowsVersionClass();

// Module ends: the version module lets go of the service-pack text.
void releaseOsVersionText();
// Module start of the version-class module: keeps classifyWindowsVersion.
void keepWindowsVersionClass();

} // namespace zt
