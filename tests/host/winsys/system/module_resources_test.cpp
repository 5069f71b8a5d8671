/*
 * Loads files as data modules and reads string resources from them, with a fake reader in place of
 * a real parser. The loader gives the file's bytes to the registered reader, which accepts or
 * rejects them; LoadStringW later asks the same reader for a string by id. The reader is one
 * shared registration, set and cleared around each test. Handles from these loads are kept apart
 * from those of libraries loaded as code.
 */
#include "host/winsys/module_resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/kernel/errors.h"
#include "host/winsys/libraries.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

// Files that start with "PE" are modules; string id n of one is "s<n>" for n below 100, and
// the reader counts what it was asked.
class FakeReader : public ModuleResourceReader {
public:
    int32_t iconGroupCount(const uint8_t* data, std::size_t size) override {
        // A count of 0 still means a module, just one without icons; -1 makes the load fail with
        // ERROR_BAD_EXE_FORMAT. The size is tested first so that a file of fewer than two bytes is
        // not read past its end.
        return size >= 2 && data[0] == 'P' && data[1] == 'E' ? 0 : -1;
    }
    bool iconGroup(const uint8_t*, std::size_t, int32_t, std::vector<uint8_t>&) override { return false; }
    bool string(const uint8_t*, std::size_t, uint32_t id, std::u16string& text) override {
        ++stringsAsked;
        if (id >= 100) return false;
        const std::string s = "s" + std::to_string(id);
        text.assign(s.begin(), s.end());
        return true;
    }
    // Lets a test show that a repeated request was answered without asking the reader again.
    int stringsAsked = 0;
};

class DataModules : public ::testing::Test {
protected:
    void SetUp() override {
        setModuleResourceReader(&reader_);
        std::ofstream(folder_.file("strings.dll"), std::ios::binary) << "PE module";
        std::ofstream(folder_.file("text.dll"), std::ios::binary) << "no module";
    }
    // The registration is a plain pointer to a member of this fixture, so it is cleared before
    // that member is destroyed.
    void TearDown() override { setModuleResourceReader(nullptr); }
    std::u16string path(const std::string& name) const {
        const std::string p = folder_.file(name);
        // Each byte becomes one UTF-16 unit, which is right only while the temporary path is plain
        // ASCII.
        return std::u16string(p.begin(), p.end());
    }
    HMODULE load(const std::string& name) {
        return LoadLibraryExW(path(name).c_str(), 0, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }

    FakeReader reader_;
    zt::test::TempFolder folder_;
};

TEST_F(DataModules, StringsAreCopiedOrHandedOutInPlace) {
    const HMODULE module = load("strings.dll");
    ASSERT_NE(module, 0u);
    EXPECT_TRUE(isDataModule(module));
    char16_t buffer[8];
    EXPECT_EQ(LoadStringW(module, 42, buffer, 8), 3);
    EXPECT_EQ(std::u16string(buffer), u"s42");
    // Cut to the buffer, terminated.
    EXPECT_EQ(LoadStringW(module, 42, buffer, 3), 2);
    EXPECT_EQ(std::u16string(buffer), u"s4");
    // A size of 0 hands out the string itself, not terminated, and it stays while the module does.
    const char16_t* text = nullptr;
    // With a size of 0 the buffer argument is really the address of a pointer to fill, hence the
    // cast.
    EXPECT_EQ(LoadStringW(module, 7, reinterpret_cast<char16_t*>(&text), 0), 2);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 2), u"s7");
    const int asked = reader_.stringsAsked;
    const char16_t* again = nullptr;
    EXPECT_EQ(LoadStringW(module, 7, reinterpret_cast<char16_t*>(&again), 0), 2);
    EXPECT_EQ(again, text);
    // The second request gives the same address and the count has not moved, so the text was kept
    // after the first one.
    EXPECT_EQ(reader_.stringsAsked, asked);

    // The marker proves that a failed load writes an empty string to the buffer. Id 100 is the
    // first one the fake reader does not have.
    buffer[0] = u'x';
    EXPECT_EQ(LoadStringW(module, 100, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(LoadStringW(module, 1, nullptr, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(isDataModule(module));
    // A freed handle gives the same error as a missing string, and it cannot be freed again.
    EXPECT_EQ(LoadStringW(module, 42, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_FALSE(FreeLibrary(module));
}

TEST_F(DataModules, OnlyFilesTheReaderTakesForModulesLoad) {
    EXPECT_EQ(load("text.dll"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    EXPECT_EQ(load("missing.dll"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Without a reader no file can be recognised, so the one that loads in the other tests now
    // fails like a text file.
    setModuleResourceReader(nullptr);
    EXPECT_EQ(load("strings.dll"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    // The second argument has to be 0; the call is refused although the path is good.
    EXPECT_EQ(LoadLibraryExW(path("strings.dll").c_str(), 1, LOAD_LIBRARY_AS_DATAFILE), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DataModules, EachLoadIsAModuleOfItsOwnAndNoneIsTakenForCode) {
    const HMODULE first = load("strings.dll");
    const HMODULE second = load("strings.dll");
    ASSERT_NE(first, 0u);
    // Unlike LoadLibraryW, which counts loads on one handle, two data loads of one file give two
    // handles, and freeing the first leaves the second usable.
    EXPECT_NE(first, second);
    // Data modules are never the modules the program loads as code.
    EXPECT_EQ(GetModuleHandleW(path("strings.dll").c_str()), 0u);
    EXPECT_EQ(GetProcAddress(first, "anything"), nullptr);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(isDataModule(second));
    EXPECT_TRUE(FreeLibrary(second));
    // Without a data flag the call loads as LoadLibraryW does: only the built-in libraries.
    const HMODULE shell = LoadLibraryExW(u"shell32.dll", 0, 0);
    EXPECT_NE(shell, 0u);
    EXPECT_FALSE(isDataModule(shell));
    FreeLibrary(shell);
    EXPECT_EQ(LoadLibraryExW(path("strings.dll").c_str(), 0, 0), 0u);
}

} // namespace
} // namespace host
