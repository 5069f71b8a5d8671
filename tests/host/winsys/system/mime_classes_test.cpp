/*
 * Reads file type classes through the ordinary registry calls, backed by two small MIME databases
 * in a temporary folder. The fixture writes the database files and points the XDG variables at
 * them; a test then installs a MimeClassesStore on a registry root and opens keys below it.
 * Extension keys answer with a type, and the DefaultIcon key of a type answers with an icon
 * location. Stores stay on their roots until replaced, so the teardown takes them off.
 */
#include "host/winsys/mime_classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/kernel/errors.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

// The default value of a key, or "-" when the key is missing.
std::u16string defaultOf(HKEY root, const std::u16string& path) {
    HKEY key = 0;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"-";
    char16_t text[128] = {};
    // Two bytes are held back, so 254 of the 256 are offered and the zeroed last character ends
    // the text even when a value fills the rest.
    uint32_t size = sizeof(text) - 2;
    const LSTATUS status = RegQueryValueExW(key, u"", nullptr, nullptr, reinterpret_cast<uint8_t*>(text), &size);
    RegCloseKey(key);
    // A key that opens but has no readable default value also gives "-", so a case expecting "-"
    // does not tell the two apart.
    return status == ERROR_SUCCESS ? std::u16string(text) : u"-";
}

class MimeClasses : public ::testing::Test {
protected:
    void SetUp() override {
        // A line is weight, type and pattern, with optional flags after them. The extension .txt
        // appears with weights 50 and 20 to test the choice between them, and the last two lines,
        // one without fields and one without a type, have to be passed over without spoiling the
        // rest.
        write("home/mime/globs2", "# generated\n"
                                  "80:image/x-home:*.home\n"
                                  "50:image/png:*.png\n"
                                  "50:text/plain:*.txt\n"
                                  "50:text/x-readme:README\n"
                                  "50:text/x-backup:*~\n"
                                  "50:text/x-wild:*.[ch]\n"
                                  "40:text/x-case:*.C:cs\n"
                                  "30:application/x-tar:*.tar.gz\n"
                                  "20:text/x-later:*.txt\n"
                                  "broken line\n"
                                  "10::*.empty\n");
        // The two databases disagree about text/plain. The expected icon -16 belongs to
        // text-x-generic, so this entry has to win over package-x-generic in the shared folder.
        write("home/mime/generic-icons", "text/plain:text-x-generic\nimage/x-home:folder\n");
        write("shared/mime/globs2", "50:image/x-shared:*.png\n50:audio/mpeg:*.mp3\n50:video/x-other:*.vid\n");
        write("shared/mime/generic-icons", "text/plain:package-x-generic\n");
    }
    void TearDown() override {
        // This runs before the members are destroyed, so the stores leave the roots while the
        // folder and the variables they were set up with still exist.
        setRegistryStore(HKEY_CLASSES_ROOT, nullptr);
        setRegistryStore(HKEY_LOCAL_MACHINE, nullptr);
    }
    void write(const std::string& name, const std::string& text) {
        const std::filesystem::path file = folder_.file(name);
        // The names contain folders, such as home/mime, which must exist first: opening the stream
        // would otherwise fail without any report.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // An empty keyPath puts the classes directly under the root. The icon list has no generic
    // audio or video entry, which is why those types end up without a DefaultIcon.
    void install(HKEY root, const std::u16string& keyPath) {
        setRegistryStore(root, std::make_unique<MimeClassesStore>(
                                   keyPath, std::vector<GenericIconLocation>{{"text-x-generic", u"lib.dll,-16"},
                                                                             {"image-x-generic", u"lib.dll,-17"},
                                                                             {"folder", u"lib.dll,-3"}}));
    }

    // This must stay declared ahead of the two variables, because their initializers call
    // folder_.file and members are built in order of declaration.
    zt::test::TempFolder folder_;
    zt::test::ScopedVariable home_{"XDG_DATA_HOME", folder_.file("home")};
    // Of the entries, just the middle one leads to a database. The .mp3 case passes only if the
    // entries around it do not stop the search.
    zt::test::ScopedVariable dirs_{"XDG_DATA_DIRS", "relative:" + folder_.file("shared") + ":" + folder_.file("none")};
};

TEST_F(MimeClasses, ExtensionsNameTheirTypesAndTypesTheirIcons) {
    install(HKEY_CLASSES_ROOT, u"");
    const struct {
        const char16_t* key;
        const char16_t* value;
    } cases[] = {
        {u".png", u"image/png"},  // the data home before the shared folders
        {u".PNG", u"image/png"},  // keys without case
        {u".txt", u"text/plain"}, // the heavier glob
        {u".mp3", u"audio/mpeg"}, // from a shared folder
        {u".home", u"image/x-home"},
        {u".C", u"text/x-case"},
        {u".gz", u"-"}, // the whole pattern is the key
        {u".tar.gz", u"application/x-tar"},
        {u".empty", u"-"},
        {u"README", u"-"}, // only star-dot patterns count
        {u".[ch]", u"-"},
        {u"text/plain\\DefaultIcon", u"lib.dll,-16"},
        {u"image/x-home\\DefaultIcon", u"lib.dll,-3"}, // its own generic icon
        {u"image/png\\DefaultIcon", u"lib.dll,-17"},   // its media type's
        {u"audio/mpeg\\DefaultIcon", u"-"},            // the program has no audio icon here
        {u"video/x-other\\DefaultIcon", u"-"},
        {u"image/x-shared\\DefaultIcon", u"-"}, // no extension names it
    };
    // The element is taken by reference, so its address minus the start of the array is the index
    // of the case that failed.
    for (const auto& c : cases) EXPECT_EQ(defaultOf(HKEY_CLASSES_ROOT, c.key), c.value) << "case " << &c - cases;
}

TEST_F(MimeClasses, TheMachinesClassesLieUnderTheirKeyAndNothingIsWritten) {
    install(HKEY_LOCAL_MACHINE, u"Software\\Classes");
    EXPECT_EQ(defaultOf(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.png"), u"image/png");
    // The key path is part of the address: the same extension directly under the root is not
    // found.
    EXPECT_EQ(defaultOf(HKEY_LOCAL_MACHINE, u".png"), u"-");
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.png", 0, KEY_ALL_ACCESS, &key),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\New", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
}

TEST_F(MimeClasses, WithoutADatabaseTheClassesAreEmpty) {
    // Both are set before the store is installed, so it finds no database whenever it looks at
    // them.
    zt::test::ScopedVariable home{"XDG_DATA_HOME", folder_.file("nowhere")};
    zt::test::ScopedVariable dirs{"XDG_DATA_DIRS", folder_.file("nowhere")};
    install(HKEY_CLASSES_ROOT, u"");
    EXPECT_EQ(defaultOf(HKEY_CLASSES_ROOT, u".png"), u"-");
    HKEY key = 0;
    // Even with no classes the root key opens. It is empty, so the enumeration ends at index 0.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"", 0, KEY_READ, &key), ERROR_SUCCESS);
    char16_t name[64];
    uint32_t length = 64;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

} // namespace
} // namespace host
