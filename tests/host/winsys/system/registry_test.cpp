/*
 * Tests the registry calls on an in-memory tree of keys below the predefined roots. A root may
 * have a RegistryStore, which fills the tree on first use, decides whether the root can be changed
 * and is told after each change; a root without one starts empty. Handles refer to keys in the
 * tree and carry the access they were opened with, so they can outlive the key and then report it
 * as deleted. Stores, the key writer and hidden entry points are shared state, which the fixture
 * resets.
 */
#include "host/winsys/registry.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/kernel/file_names.h"
#include "host/winsys/libraries.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

// A store that shows fixed keys and counts what the registry asks of it.
class RecordingStore : public RegistryStore {
public:
    // The counters belong to the test and are reached by pointer, because the registry takes
    // ownership of the store. They must outlive it.
    RecordingStore(bool writable, int* loads, int* saves)
        : writable_(writable)
        , loads_(loads)
        , saves_(saves) {}
    bool writable() const override { return writable_; }
    void load(RegistryKeyNode& root) override {
        ++*loads_;
        // The data are raw bytes with the lowest first: a UTF-16 "r" with its terminator here, and
        // the number 7 below.
        root.setValue(u"", REG_SZ, {'r', 0, 0, 0});
        root.addSubKey(u"Loaded")->setValue(u"Count", REG_DWORD, {7, 0, 0, 0});
    }
    void save(const RegistryKeyNode&) override { ++*saves_; }

private:
    bool writable_;
    int* loads_;
    int* saves_;
};

std::vector<uint8_t> bytesOf(const std::u16string& text) {
    // One extra zero character provides the terminator, which counts as part of the data:
    // "default" has 7 characters and gives 16 bytes.
    std::vector<uint8_t> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

class Registry : public ::testing::Test {
protected:
    // Setting no store also drops the keys a root holds, so each test starts with an empty tree.
    void SetUp() override { setRegistryStore(HKEY_CURRENT_USER, nullptr); }
    void TearDown() override {
        for (const HKEY root : {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE})
            setRegistryStore(root, nullptr);
        setRegistryKeyWriter(nullptr);
        showAllLibraries();
    }

    // The caller owns the returned handle and has to close it, even when only the key itself was
    // wanted.
    HKEY create(HKEY parent, const char16_t* path, REGSAM access = KEY_ALL_ACCESS, uint32_t* disposition = nullptr) {
        HKEY key = 0;
        EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, 0, access, nullptr, &key, disposition), ERROR_SUCCESS);
        return key;
    }
    static LSTATUS setString(HKEY key, const char16_t* name, const std::u16string& text) {
        const std::vector<uint8_t> bytes = bytesOf(text);
        return RegSetValueExW(key, name, 0, REG_SZ, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
};

TEST_F(Registry, KeysAreCreatedOpenedAndDeleted) {
    uint32_t disposition = 0;
    // Doubled and trailing separators are ignored and names match without regard to case, so this
    // path and the next one name the same key.
    const HKEY key = create(HKEY_CURRENT_USER, u"Software\\Zt\\\\Player\\", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const HKEY again = create(HKEY_CURRENT_USER, u"SOFTWARE\\zt\\player", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // Each open gives a handle of its own, and each has to be closed.
    EXPECT_NE(again, key);

    HKEY opened = 0;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\ZT", 0, KEY_READ, &opened), ERROR_SUCCESS);
    // Starts with a value other than 0 to show that a failed open clears the result.
    HKEY missing = 5;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nope", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(RegOpenKeyExW(0x12345, nullptr, 0, KEY_READ, &missing), ERROR_INVALID_HANDLE);

    // A key that holds keys cannot go; its leaf can, and handles on it fail from then on.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Zt"), ERROR_ACCESS_DENIED);
    // The handle was opened with KEY_READ alone and the deletion still works, so its access is not
    // what decides here.
    EXPECT_EQ(RegDeleteKeyW(opened, u"Player"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(opened, u"Player"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(setString(key, u"x", u"y"), static_cast<LSTATUS>(ERROR_KEY_DELETED));
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);

    // Two of these handles refer to the deleted key. They can no longer be used for values, but
    // closing them still succeeds, once. A predefined root can be closed without effect.
    for (const HKEY h : {key, again, opened}) EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(Registry, ValuesAreSetQueriedAndEnumerated) {
    const HKEY key = create(HKEY_CURRENT_USER, u"Values");
    EXPECT_EQ(setString(key, nullptr, u"default"), ERROR_SUCCESS);
    const uint32_t number = 0x01020304;
    EXPECT_EQ(RegSetValueExW(key, u"Number", 0, REG_DWORD, reinterpret_cast<const uint8_t*>(&number), 4),
              ERROR_SUCCESS);
    // Names match without regard to case, so this replaces the data and the type of "Number". The
    // value keeps its first spelling and its place, as the enumeration below shows.
    EXPECT_EQ(setString(key, u"number", u"replaced in place"), ERROR_SUCCESS);
    // Null data are accepted only with a size of 0; the next line claims 4 bytes and is refused.
    EXPECT_EQ(RegSetValueExW(key, u"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);

    uint32_t type = 0;
    uint32_t size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 16u);
    // The marker bytes show that a buffer too small for the value is left untouched, while the
    // size is set to the 16 bytes needed.
    uint8_t small[4] = {9, 9, 9, 9};
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(small[0], 9);
    char16_t text[8];
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<uint8_t*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"default");
    EXPECT_EQ(RegQueryValueExW(key, u"None", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A data buffer without a size cannot be bounded, so the call is refused.
    EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, nullptr, small, nullptr), ERROR_INVALID_PARAMETER);

    // Values enumerate in the order they were first set.
    const char16_t* expected[] = {u"", u"Number", u"Empty"};
    for (uint32_t i = 0; i < 3; ++i) {
        char16_t name[16];
        // The length goes in as the room in the buffer and comes out as the characters written
        // without the terminator, so it is set again for each call.
        uint32_t length = 16;
        EXPECT_EQ(RegEnumValueW(key, i, name, &length, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(name, length), expected[i]);
    }
    char16_t name[3];
    uint32_t length = 3;
    size = 0;
    // Name and data are both too small, and one call reports both needs: 6 characters for
    // "Number", not counting the terminator, and 36 bytes for the 17 characters of the text with
    // theirs.
    EXPECT_EQ(RegEnumValueW(key, 1, name, &length, nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(size, 36u);
    length = 16;
    EXPECT_EQ(RegEnumValueW(key, 3, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    EXPECT_EQ(RegDeleteValueW(key, u"NUMBER"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"Number"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, SubKeysEnumerateByNameWithTheLengthNeeded) {
    const HKEY key = create(HKEY_CURRENT_USER, u"Order");
    const std::u16string longName(300, u'n');
    // The keys are created out of order, so finding "Alpha" at index 0 shows that subkeys are
    // sorted, unlike values.
    for (const std::u16string& sub : {std::u16string(u"beta"), std::u16string(u"Alpha"), longName})
        RegCloseKey(create(key, sub.c_str()));
    std::vector<char16_t> buffer(400);
    uint32_t length = 400;
    ASSERT_EQ(RegEnumKeyExW(key, 0, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(buffer.data(), length), u"Alpha");
    // A name of 300 characters needs room for 301. The failed call reports 300 without the
    // terminator, so a caller has to add one before trying again.
    length = 260;
    EXPECT_EQ(RegEnumKeyExW(key, 2, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(length, 300u);
    length = 301;
    // Starts at 1 so that the 0 found afterwards proves the time was written.
    FILETIME written{1, 1};
    EXPECT_EQ(RegEnumKeyExW(key, 2, buffer.data(), &length, nullptr, nullptr, nullptr, &written), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(buffer.data(), length), longName);
    EXPECT_EQ(written.dwLowDateTime, 0u);
    EXPECT_EQ(RegEnumKeyExW(key, 3, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

TEST_F(Registry, HandlesKeepTheAccessTheyWereOpenedWith) {
    RegCloseKey(create(HKEY_CURRENT_USER, u"Rights"));
    HKEY reader = 0;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Rights", 0, KEY_READ, &reader), ERROR_SUCCESS);
    EXPECT_EQ(setString(reader, u"x", u"y"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(reader, u"x"), ERROR_ACCESS_DENIED);
    HKEY sub = 0;
    // Creating a subkey changes the parent, which KEY_READ on the parent handle does not allow.
    EXPECT_EQ(RegCreateKeyExW(reader, u"Sub", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
    HKEY writer = 0;
    // Access is not a ladder: this handle can set values but can neither query nor enumerate them.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Rights", 0, KEY_SET_VALUE, &writer), ERROR_SUCCESS);
    EXPECT_EQ(setString(writer, u"x", u"y"), ERROR_SUCCESS);
    uint32_t size = 0;
    EXPECT_EQ(RegQueryValueExW(writer, u"x", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    // Both handles lead to the same key, so the reader sees at once what the writer set.
    EXPECT_EQ(RegQueryValueExW(reader, u"x", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    char16_t name[8];
    uint32_t length = 8;
    EXPECT_EQ(RegEnumKeyExW(writer, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(reader);
    RegCloseKey(writer);
}

TEST_F(Registry, ReadOnlyRootsRefuseEveryChange) {
    int loads = 0;
    int saves = 0;
    setRegistryStore(HKEY_CLASSES_ROOT, std::make_unique<RecordingStore>(false, &loads, &saves));
    // Installing a store does not load it. The first open below the root does, and the count then
    // stays at 1.
    EXPECT_EQ(loads, 0);
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Loaded", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(loads, 1);
    uint32_t size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"count", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    HKEY writable = 0;
    // On a root that cannot be written, asking for write access already fails at the open, so no
    // handle is given out.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Loaded", 0, KEY_ALL_ACCESS, &writable), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"New", 0, nullptr, 0, KEY_READ, nullptr, &writable, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(setString(HKEY_CLASSES_ROOT, u"x", u"y"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Loaded"), ERROR_ACCESS_DENIED);
    // Refused changes do not reach the store.
    EXPECT_EQ(saves, 0);
    // MAXIMUM_ALLOWED gets what the root allows: reading.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Loaded", 0, MAXIMUM_ALLOWED, &writable), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(writable, u"count", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(writable);

    // A new store takes the keys away, and the handles on them with it.
    setRegistryStore(HKEY_CLASSES_ROOT, nullptr);
    // The handle itself is still valid and has to be closed, but its key went with the store;
    // opening the path again finds nothing.
    EXPECT_EQ(RegQueryValueExW(key, u"count", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Loaded", 0, KEY_READ, &writable), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    // A root without a store is empty rather than invalid, so the path is what is missing.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, WritableStoresAreToldOfEveryChange) {
    int loads = 0;
    int saves = 0;
    setRegistryStore(HKEY_CURRENT_USER, std::make_unique<RecordingStore>(true, &loads, &saves));
    char16_t text[4];
    uint32_t size = sizeof text;
    // Querying a value on the predefined root itself is enough to load the store.
    EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"", nullptr, nullptr, reinterpret_cast<uint8_t*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"r");
    const HKEY key = create(HKEY_CURRENT_USER, u"Loaded\\Deeper");
    EXPECT_EQ(saves, 1);
    // Opening a key that already exists changes nothing, so the store is not asked to save again.
    RegCloseKey(create(HKEY_CURRENT_USER, u"Loaded\\Deeper"));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(setString(key, u"a", u"b"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"a"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Loaded\\Deeper"), ERROR_SUCCESS);
    // The creation gave one save; setting the value, deleting it and deleting the key add one
    // each.
    EXPECT_EQ(saves, 4);
    EXPECT_EQ(loads, 1);
    RegCloseKey(key);
}

TEST_F(Registry, SavingWritesTheSubtreeThroughTheWriter) {
    // Static because the writer below captures nothing and can only reach a variable of this kind.
    // It is cleared since it would keep its contents if the test ran again in the same process.
    static std::vector<std::u16string> written;
    written.clear();
    const HKEY key = create(HKEY_CURRENT_USER, u"Saved");
    RegCloseKey(create(key, u"Child"));
    zt::test::TempFolder folder;
    const std::u16string file = wideName(folder.file("saved.txt"));
    // Saving depends on a registered writer; without one it is reported as not supported.
    EXPECT_EQ(RegSaveKeyW(key, file.c_str(), nullptr), ERROR_NOT_SUPPORTED);
    setRegistryKeyWriter([](const RegistryKeyNode& node, const char16_t* name) -> uint32_t {
        // Records the node it was given, its first child and the file name, so the test can see
        // that the key arrives with its subtree.
        written.push_back(node.name + u":" + node.subKeys.at(0)->name + u":" + name);
        return ERROR_SUCCESS;
    });
    EXPECT_EQ(RegSaveKeyW(key, file.c_str(), nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegSaveKeyExW(key, file.c_str(), nullptr, REG_LATEST_FORMAT), ERROR_SUCCESS);
    // The unknown format is refused before the writer is called, so only the two calls above are
    // recorded.
    EXPECT_EQ(RegSaveKeyExW(key, file.c_str(), nullptr, 8), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], u"Saved:Child:" + file);
    // An existing file is never replaced.
    ::close(::creat(folder.file("saved.txt").c_str(), 0600));
    EXPECT_EQ(RegSaveKeyW(key, file.c_str(), nullptr), ERROR_ALREADY_EXISTS);
    RegCloseKey(key);
}

TEST_F(Registry, ExtendedSaveIsInTheLibraryTable) {
    const HMODULE advapi = LoadLibraryW(u"advapi32.dll");
    ASSERT_NE(advapi, 0u);
    EXPECT_EQ(GetProcAddress(advapi, "RegSaveKeyExW"), reinterpret_cast<FARPROC>(&RegSaveKeyExW));
    // The library is already loaded and is named here without its extension; the entry still
    // disappears for the existing handle.
    setProcedureHidden(u"advapi32", "RegSaveKeyExW", true);
    EXPECT_EQ(GetProcAddress(advapi, "RegSaveKeyExW"), nullptr);
    FreeLibrary(advapi);
}

} // namespace
} // namespace host
