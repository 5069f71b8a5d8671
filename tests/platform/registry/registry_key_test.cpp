/*
 * Checks RegistryKey at two levels. ScriptedKey overrides the open, close and query calls, so
 * string reading can meet sizes that change between its two queries; keys from the factory run
 * against the host registry, including enumeration, read-only access and saving. The fixture takes
 * away the current user's store for each test and installs a UserRegistryStore again afterwards,
 * together with all hidden libraries.
 */
#include "platform/registry/registry_key.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/files/file_system.h"
#include "foundation/text/utf16.h"
#include "host/winsys/libraries.h"
#include "platform/registry/user_registry_store.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// A key whose value query answers from a script: the size first, then the bytes with the size
// the read reports (a value that changed between the two calls).
class ScriptedKey : public RegistryKey {
public:
    bool openKey(Handle, const String&, uint32_t, Handle& result) override {
        result = 1;
        return true;
    }
    void closeKey(Handle) override { ++closes; }
    // A null data pointer is the size question, and a scripted size of UINT32_MAX makes the value
    // missing. With a buffer the call fails when the value no longer fits: a size answer of 4
    // followed by a read size of 10 gives false.
    bool queryValue(Handle, const String&, uint32_t*, uint8_t* data, uint32_t& size) override {
        ++queries;
        if (!data) {
            size = sizeAnswer;
            return sizeAnswer != UINT32_MAX;
        }
        if (readSize > size) return false;
        // The copy is bounded by both the script and the buffer, while the reported size comes
        // from the script alone. So a row can deliver 8 bytes and still report 1.
        std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), size), data);
        size = readSize;
        return true;
    }

    uint32_t sizeAnswer = 0;
    std::vector<uint8_t> bytes;
    uint32_t readSize = 0;
    int queries = 0;
    int closes = 0;
};

// Two bytes per unit in memory order. A terminator is included only if the String itself holds
// one, so u"ab" gives 4 bytes.
std::vector<uint8_t> unitsOf(const String& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    return std::vector<uint8_t>(bytes, bytes + text.size() * 2);
}

class RegistryKeys : public ::testing::Test {
protected:
    void SetUp() override { host::setRegistryStore(host::HKEY_CURRENT_USER, nullptr); }
    void TearDown() override {
        host::setRegistryStore(host::HKEY_CURRENT_USER, std::make_unique<UserRegistryStore>());
        host::showAllLibraries();
    }
};

TEST_F(RegistryKeys, ReadStringCutsTheTerminatorAndSurvivesChangingValues) {
    // The last whole unit is cut as the terminator without a look at its value, so the 4 bytes of
    // an unterminated "ab" read as "a". Three bytes hold one whole unit, and cutting it leaves
    // nothing. A size of 2 can only be a terminator, so that row needs no second query.
    struct Row {
        const char* what;
        uint32_t size;
        String data;
        uint32_t readSize;
        bool ok;
        String text;
        int queries;
    } rows[] = {
        {"terminator alone", 2, String(1, u'\0'), 2, true, u"", 1},
        {"three bytes", 3, u"a", 3, true, u"", 2},
        {"unterminated pair", 4, u"ab", 4, true, u"a", 2},
        {"terminated text", 6, String(u"ab\0", 3), 6, true, u"ab", 2},
        {"shrunk below a unit", 8, String(u"abc\0", 4), 1, true, u"", 2},
        {"shrunk to the terminator", 8, String(u"abc\0", 4), 2, true, u"", 2},
        {"grown between the calls", 4, u"ab", 10, false, u"", 2},
        {"no value", UINT32_MAX, u"", 0, false, u"", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Ref<ScriptedKey> key = makeRef<ScriptedKey>();
        ASSERT_TRUE(key->open(host::HKEY_CURRENT_USER, u"x", registryReadAccess));
        key->sizeAnswer = row.size;
        key->bytes = unitsOf(row.data);
        key->readSize = row.readSize;
        String text = u"old";
        EXPECT_EQ(key->readString(u"v", text), row.ok);
        if (row.ok) {
            EXPECT_EQ(text, row.text);
        }
        // Counted before readStringOr, which queries the same value again and would raise the
        // number.
        EXPECT_EQ(key->queries, row.queries);
        EXPECT_EQ(key->readStringOr(u"v", u"fallback"), row.ok ? row.text : u"fallback");
    }
}

TEST_F(RegistryKeys, ClosedKeysAskNothing) {
    const Ref<ScriptedKey> key = makeRef<ScriptedKey>();
    // A key that was never opened answers from its own state: -1 as the size, false for the read,
    // and no query reaches the override.
    EXPECT_EQ(key->valueSize(u"v"), -1);
    String text;
    EXPECT_FALSE(key->readString(u"v", text));
    EXPECT_EQ(key->queries, 0);
    // Opening again closes the key first; the teardown closes it too.
    ASSERT_TRUE(key->open(host::HKEY_CURRENT_USER, u"x", registryReadAccess));
    ASSERT_TRUE(key->open(host::HKEY_CURRENT_USER, u"x", registryReadAccess));
    EXPECT_EQ(key->closes, 1);
    key->close();
    // The second close finds nothing open. The count of 2 is one close from the reopening and one
    // from the line before.
    key->close();
    EXPECT_EQ(key->closes, 2);
    EXPECT_FALSE(key->isOpen());
    // The access argument is an index and not a mask of rights; 3 lies outside its range and trips
    // the assertion.
    EXPECT_ASSERTION(key->open(host::HKEY_CURRENT_USER, u"x", 3), "access index");
}

TEST_F(RegistryKeys, KeysReadTheSystemRegistry) {
    host::HKEY created = 0;
    const Ref<RegistryKey> writer = Ref<RegistryKey>::adopt(registryKeyFactory());
    ASSERT_TRUE(writer->createKey(host::HKEY_CURRENT_USER, u"Software\\Zt", host::KEY_ALL_ACCESS, created));
    const String text = u"value";
    // Sizes are in bytes and include the terminator: five letters and a zero make 6 units, or 12
    // bytes.
    ASSERT_TRUE(writer->setValue(created, u"Name", host::REG_SZ, text.c_str(), 12));
    ASSERT_TRUE(writer->setValue(created, {}, host::REG_SZ, u"d", 4, 99));
    host::HKEY sub = 0;
    const String longName(300, u'k');
    ASSERT_TRUE(writer->createKey(created, longName, host::KEY_READ, sub));
    writer->closeKey(sub);

    const Ref<RegistryKey> key = Ref<RegistryKey>::adopt(registryKeyFactory());
    EXPECT_FALSE(key->open(host::HKEY_CURRENT_USER, u"Software\\Missing", registryReadAccess));
    // The stored names are "Software\Zt" and "Name"; opening and reading them in lower case shows
    // that lookups ignore case. The empty name reads the key's default value.
    ASSERT_TRUE(key->open(host::HKEY_CURRENT_USER, u"software\\zt", registryReadAccess));
    EXPECT_EQ(key->valueSize(u"Name"), 12);
    EXPECT_EQ(key->readStringOr(u"name", u"none"), u"value");
    EXPECT_EQ(key->readStringOr({}, u"none"), u"d");
    EXPECT_EQ(key->readStringOr(u"Other", u"none"), u"none");
    // The name does not fit the first buffer; the retry takes the length the registry reports.
    String name;
    EXPECT_TRUE(key->enumKey(key->handle(), 0, name));
    EXPECT_EQ(name, longName);
    EXPECT_FALSE(key->enumKey(key->handle(), 1, name));
    uint32_t type = 0;
    uint32_t dataSize = 0;
    Char valueName[8];
    // The length goes in as the buffer's capacity in units and comes back as the name's length
    // without a terminator, here 4. With no data pointer the value's size is still reported.
    uint32_t nameLength = 8;
    EXPECT_TRUE(key->enumValue(key->handle(), 0, valueName, nameLength, type, dataSize, nullptr));
    EXPECT_EQ(String(valueName, nameLength), u"Name");
    EXPECT_EQ(dataSize, 12u);
    // A key opened for reading takes no writes, and the read-only roots none at all.
    EXPECT_FALSE(key->setValue(key->handle(), u"Name", host::REG_SZ, u"", 2));
    EXPECT_FALSE(key->deleteValue(key->handle(), u"Name"));
    EXPECT_FALSE(writer->createKey(host::HKEY_CLASSES_ROOT, u".png", host::KEY_ALL_ACCESS, sub));
    EXPECT_FALSE(writer->openKey(host::HKEY_LOCAL_MACHINE, {}, host::KEY_WRITE, sub));
    EXPECT_TRUE(writer->deleteKey(created, longName));
    writer->closeKey(created);
}

TEST_F(RegistryKeys, SavingUsesTheExtendedEntryWhenThereIsOne) {
    host::HKEY created = 0;
    const Ref<RegistryKey> key = Ref<RegistryKey>::adopt(registryKeyFactory());
    ASSERT_TRUE(key->createKey(host::HKEY_CURRENT_USER, u"Saved", host::KEY_ALL_ACCESS, created));
    ASSERT_TRUE(key->setValue(created, u"n", host::REG_DWORD, "\x05\0\0\0", 4));
    test::TempFolder folder;
    EXPECT_NE(saveKeyExEntry, nullptr);
    const String first = utf8ToUtf16(folder.file("first.ini"));
    EXPECT_TRUE(key->saveKey(created, first));
    // The name is taken by the first save, and an existing file is not overwritten.
    EXPECT_FALSE(key->saveKey(created, first));

    // The entry is looked up when the module starts, so hiding it has an effect only between a
    // stop and a new start.
    stopRegistryKeyModule();
    host::setProcedureHidden(u"advapi32", "RegSaveKeyExW", true);
    startRegistryKeyModule();
    EXPECT_EQ(saveKeyExEntry, nullptr);
    const String second = utf8ToUtf16(folder.file("second.ini"));
    EXPECT_TRUE(key->saveKey(created, second));
    // The library must be visible again before the last start; otherwise the module would keep a
    // null entry for the tests that follow.
    host::showAllLibraries();
    stopRegistryKeyModule();
    startRegistryKeyModule();
    EXPECT_TRUE(fileExists(first));
    EXPECT_TRUE(fileExists(second));
    key->closeKey(created);
}

} // namespace
} // namespace zt
