/*
 * Checks loading libraries, looking up entries and releasing handles, first against the system's
 * loader and then against a fake that records what it is asked. Installing a loader returns the
 * one before it, with null standing for the system's. The fake is a local object, so it has to be
 * uninstalled before its test ends.
 */
#include "host/kernel/shared_libraries.h"

#include <gtest/gtest.h>

#include "host/kernel/errors.h"

namespace host::test {
namespace {

// A real function, so the address the fake hands out can be called and not just compared.
int fakeAnswer() {
    return 42;
}

TEST(SharedLibraries, TheSystemsLibrariesLoadByFileName) {
    const HMODULE math = loadSharedLibrary(u"libm.so.6");
    ASSERT_NE(math, 0u);
    auto cosine = reinterpret_cast<double (*)(double)>(sharedLibraryEntry(math, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    // A failed lookup leaves the library loaded and only sets the last error.
    EXPECT_EQ(sharedLibraryEntry(math, "no_such_entry"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(loadSharedLibrary(u"libno-such-library.so.1"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(loadSharedLibrary(u"/no/such/folder/libm.so.6"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(SharedLibraries, AFakeLoaderStandsInForTheSystem) {
    FakeLibraryLoader fake;
    fake.addLibrary(u"liba.so.1", [](const char* name) -> void* {
        return std::string(name) == "answer" ? reinterpret_cast<void*>(fakeAnswer) : nullptr;
    });
    // Without a lookup function the library has no entries; its one dependency was added above, so
    // it loads.
    fake.addLibrary(u"libb.so.2", nullptr, {u"liba.so.1"});
    fake.addLibrary(u"libc-needs-missing.so.3", nullptr, {u"libmissing.so.1"});
    EXPECT_EQ(setLibraryLoader(&fake), nullptr);

    // The library was added by file name alone, and a request with a folder in front still finds
    // it.
    const HMODULE a = loadSharedLibrary(u"/some/folder/liba.so.1");
    ASSERT_NE(a, 0u);
    EXPECT_EQ(reinterpret_cast<int (*)()>(sharedLibraryEntry(a, "answer"))(), 42);
    EXPECT_EQ(sharedLibraryEntry(a, "question"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    const HMODULE b = loadSharedLibrary(u"libb.so.2");
    EXPECT_NE(b, 0u);
    EXPECT_NE(b, a);
    // "answer" belongs to liba and is not found through libb, although libb depends on liba.
    EXPECT_EQ(sharedLibraryEntry(b, "answer"), nullptr);
    // A library whose dependency is missing fails as the system's loader fails it.
    EXPECT_EQ(loadSharedLibrary(u"libc-needs-missing.so.3"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The system has this library, so the failure proves that the fake does not fall back to the
    // real loader.
    EXPECT_EQ(loadSharedLibrary(u"libm.so.6"), 0u);
    // Requests are kept in order and as spelled by the caller, failed ones included; dependencies
    // add no entries.
    const std::vector<std::u16string> requests{u"/some/folder/liba.so.1", u"libb.so.2", u"libc-needs-missing.so.3",
                                               u"libm.so.6"};
    EXPECT_EQ(fake.loadRequests(), requests);

    // Releases name the library whose handle they give back; 0 is no library.
    freeSharedLibrary(b);
    freeSharedLibrary(a);
    freeSharedLibrary(0);
    const std::vector<std::u16string> releases{u"libb.so.2", u"liba.so.1"};
    EXPECT_EQ(fake.releases(), releases);

    EXPECT_EQ(setLibraryLoader(nullptr), &fake);
    EXPECT_NE(loadSharedLibrary(u"libm.so.6"), 0u);
}

} // namespace
} // namespace host::test
