/*
 * Checks that the gdi32 and dwrite entry points can be found through the library loader, and that
 * they can be hidden. The fixture registers the libraries before each test and lifts the hiding
 * afterwards, because hiding is set through free functions and would otherwise reach later tests.
 */
#include <gtest/gtest.h>

#include "host/gdi/dwrite.h"
#include "host/gdi/fonts.h"
#include "host/gdi/gdi_libraries.h"
#include "host/kernel/errors.h"
#include "host/winsys/libraries.h"

namespace host {
namespace {

struct GdiLibraries : ::testing::Test {
    void SetUp() override { registerGdiLibraries(); }
    void TearDown() override { showAllLibraries(); }
};

TEST_F(GdiLibraries, EntriesAreFoundByName) {
    struct Case {
        const char16_t* library;
        const char* name;
        FARPROC expected;
    };
    // The library is found with or without its extension and in upper or lower case.
    const Case cases[] = {
        {u"gdi32", "GetFontUnicodeRanges", reinterpret_cast<FARPROC>(&GetFontUnicodeRanges)},
        {u"GDI32.DLL", "GetCharABCWidthsI", reinterpret_cast<FARPROC>(&GetCharABCWidthsI)},
        {u"dwrite", "DWriteCreateFactory", reinterpret_cast<FARPROC>(&DWriteCreateFactory)},
    };
    for (const Case& c : cases) {
        const HMODULE library = LoadLibraryW(c.library);
        ASSERT_NE(library, 0u) << c.name;
        EXPECT_EQ(GetProcAddress(library, c.name), c.expected) << c.name;
        // Host functions that were not registered under a name stay unknown to the lookup.
        EXPECT_EQ(GetProcAddress(library, "GetTextMetricsW"), nullptr);
        EXPECT_TRUE(FreeLibrary(library));
    }
    // Registering a second time must leave the entries as they were.
    registerGdiLibraries();
    const HMODULE gdi = LoadLibraryW(u"gdi32");
    EXPECT_EQ(GetProcAddress(gdi, "GetFontUnicodeRanges"), reinterpret_cast<FARPROC>(&GetFontUnicodeRanges));
    FreeLibrary(gdi);
}

TEST_F(GdiLibraries, HiddenEntriesAndLibrariesAreMissing) {
    setProcedureHidden(u"gdi32", "GetFontUnicodeRanges", true);
    const HMODULE gdi = LoadLibraryW(u"gdi32");
    ASSERT_NE(gdi, 0u);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(gdi, "GetFontUnicodeRanges"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // Hiding one entry leaves the library loadable and its other entries in reach.
    EXPECT_NE(GetProcAddress(gdi, "GetCharABCWidthsI"), nullptr);
    FreeLibrary(gdi);
    setLibraryHidden(u"dwrite", true);
    // Hidden without the extension and asked for with it: both forms mean the same library.
    EXPECT_EQ(LoadLibraryW(u"dwrite.dll"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

} // namespace
} // namespace host
