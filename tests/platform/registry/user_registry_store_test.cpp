/*
 * Checks that registry keys survive the trip through their text file, first by saving and loading
 * trees directly, then through the host's registry functions with a store installed for the
 * current user. Trees are compared as lists of lines made by describe. The fixture redirects log
 * texts into a list and gives each test its own folder. Installing a new store stands for a new
 * run of the program, because its keys have to come from the file.
 */
#include "platform/registry/user_registry_store.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/logging/logging.h"
#include "foundation/settings/settings_tree.h"
#include "foundation/text/utf16.h"
#include "platform/registry/registry_text.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

using host::RegistryKeyNode;

std::vector<uint8_t> unitsOf(const String& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    return std::vector<uint8_t>(bytes, bytes + text.size() * 2);
}

// One line per key and value, depth first, for comparing trees.
void describe(const RegistryKeyNode& key, const String& path, std::vector<String>& lines) {
    lines.push_back(u"[" + path + u"]");
    // Values and subkeys are listed in stored order, so a comparison also fails when the file
    // changes their order.
    for (const host::RegistryValue& value : key.values) {
        String line = value.name + u"|" + utf8ToUtf16(std::to_string(value.type)) + u"|";
        for (const uint8_t b : value.data) line += utf8ToUtf16(std::to_string(b)) + u" ";
        lines.push_back(line);
    }
    for (const auto& sub : key.subKeys) describe(*sub, path + u"\\" + sub->name, lines);
}

// A tree without keys or values still gives one line, "[]". That line is what a damaged file must
// load as.
std::vector<String> describe(const RegistryKeyNode& key) {
    std::vector<String> lines;
    describe(key, {}, lines);
    return lines;
}

// Keys and values that the text has to carry through unchanged.
RegistryKeyNode awkwardKeys() {
    RegistryKeyNode root;
    root.setValue({}, host::REG_SZ, unitsOf(String(u"default\0", 8)));
    // The name has outer spaces and the sign that separates name from data in the file, so neither
    // trimming nor a split at the first plain "=" would bring it back.
    root.setValue(u" a=b ", host::REG_EXPAND_SZ, unitsOf(String(u"%TEMP%\\x \0", 10)));
    auto software = root.addSubKey(u"Software");
    auto odd = software->addSubKey(u"[odd] name %");
    // The list has two elements, "a,b" and "%". The comma also separates elements in the file and
    // the percent sign starts an escape, so both need escaping inside an element.
    odd->setValue(u"list", host::REG_MULTI_SZ, unitsOf(String(u"a,b\0%\0\0", 7)));
    odd->setValue(u"empty list", host::REG_MULTI_SZ, unitsOf(String(u"\0", 1)));
    odd->setValue(u"dword", host::REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF});
    odd->setValue(u"qword", host::REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8});
    odd->setValue(u"binary", host::REG_BINARY, {0, 0x7F, 0xFF});
    // Three bytes are not whole UTF-16 units, so this value cannot be written as text although its
    // type says string. It goes out as raw bytes, "hex(1)" with 610062.
    odd->setValue(u"odd string", host::REG_SZ, {'a', 0, 'b'});
    odd->setValue(u"inner zero", host::REG_SZ, unitsOf(String(u"a\0b\0", 4)));
    // Two bytes are too few for a number of this type; written as a plain number the value would
    // come back with four.
    odd->setValue(u"short dword", host::REG_DWORD, {1, 2});
    odd->setValue(u"own type", 0x12345, {9});
    // The data holds line breaks, a tab and half of a surrogate pair, which has no valid UTF-8
    // form of its own.
    odd->setValue(u"tab\tand \U0001F600", host::REG_SZ, unitsOf(String(u"\r\n\t\xD800\0", 5)));
    // Neither key has values, so only their header lines can preserve them.
    software->addSubKey(u"Empty")->addSubKey(u"Deeper");
    return root;
}

class UserRegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list is static and outlives each test, so lines from the test before have to go
        // first.
        logged().clear();
        previousHook_ = logTextHook;
        logTextHook = [](const String& text) { logged().push_back(text); };
    }
    void TearDown() override {
        logTextHook = previousHook_;
        // Replaces the store that points into this test's folder before the folder goes away with
        // the fixture.
        host::setRegistryStore(host::HKEY_CURRENT_USER, std::make_unique<UserRegistryStore>());
    }
    static std::vector<String>& logged() {
        static std::vector<String> lines;
        return lines;
    }
    String file(const std::string& name) const { return utf8ToUtf16(folder_.file(name)); }
    std::string contents(const std::string& name) const {
        // Binary mode keeps line ends and the byte order mark as they are stored, since the tests
        // compare them.
        std::ifstream in(folder_.file(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The keys a fresh store reads from the file.
    RegistryKeyNode loaded(const std::string& name) const {
        RegistryKeyNode root;
        UserRegistryStore(file(name)).load(root);
        return root;
    }

    test::TempFolder folder_;
    LogTextHook previousHook_ = nullptr;
};

TEST_F(UserRegistryStoreTest, EveryKeyAndValueComesBackFromTheFile) {
    const RegistryKeyNode keys = awkwardKeys();
    ASSERT_EQ(saveRegistryKeyFile(keys, file("keys.ini").c_str()), host::ERROR_SUCCESS);
    EXPECT_EQ(describe(loaded("keys.ini")), describe(keys));
    EXPECT_TRUE(logged().empty());
    const std::string text = contents("keys.ini");
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    // The default value has nothing between the colon and the equals sign, and string terminators
    // are left out. In a key header only the closing bracket is escaped, as %5D. The type 0x12345
    // has no name of its own and appears in decimal, 74565.
    for (const char* line : {"sz:=default\r\n", "[Software\\[odd%5D name %25]\r\n", "multi_sz:list=a%2Cb,%25\r\n",
                             "dword:dword=4294967295\r\n", "binary:binary=007FFF\r\n", "hex(1):odd string=610062\r\n",
                             "hex(74565):own type=09\r\n", "[Software\\Empty\\Deeper]\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(UserRegistryStoreTest, TheCurrentUsersKeysLiveInTheFile) {
    // The folder "user" does not exist yet, so saving has to create it as well.
    host::setRegistryStore(host::HKEY_CURRENT_USER, std::make_unique<UserRegistryStore>(file("user/registry.ini")));
    host::HKEY key = 0;
    ASSERT_EQ(host::RegCreateKeyExW(host::HKEY_CURRENT_USER, u"Software\\Zt", 0, nullptr, 0, host::KEY_ALL_ACCESS,
                                    nullptr, &key, nullptr),
              host::ERROR_SUCCESS);
    const uint32_t number = 42;
    ASSERT_EQ(host::RegSetValueExW(key, u"Answer", 0, host::REG_DWORD, reinterpret_cast<const uint8_t*>(&number), 4),
              host::ERROR_SUCCESS);
    host::RegCloseKey(key);
    EXPECT_NE(contents("user/registry.ini").find("[Software\\Zt]\r\ndword:Answer=42\r\n"), std::string::npos);

    // A new store reads the keys back on first use.
    host::setRegistryStore(host::HKEY_CURRENT_USER, std::make_unique<UserRegistryStore>(file("user/registry.ini")));
    uint32_t read = 0;
    uint32_t size = sizeof read;
    ASSERT_EQ(host::RegOpenKeyExW(host::HKEY_CURRENT_USER, u"Software\\Zt", 0, host::KEY_READ, &key),
              host::ERROR_SUCCESS);
    EXPECT_EQ(host::RegQueryValueExW(key, u"answer", nullptr, nullptr, reinterpret_cast<uint8_t*>(&read), &size),
              host::ERROR_SUCCESS);
    EXPECT_EQ(read, 42u);
    host::RegCloseKey(key);
}

TEST_F(UserRegistryStoreTest, ADamagedFileGivesEmptyKeysAndIsKeptAside) {
    const std::string damaged = "\xEF\xBB\xBF[Software]\r\ndword:Count=many\r\n";
    // Each text breaks in its own way: a number that is none, a value line without a type, an
    // empty name between two separators, lines of another format, and an escape that is not
    // hexadecimal.
    for (const std::string& text :
         {damaged, std::string("\xEF\xBB\xBFnotag=1\r\n"), std::string("\xEF\xBB\xBF[a\\\\b]\r\n"),
          std::string("define block\r\nend\r\n"), std::string("\xEF\xBB\xBFsz:bad%zz=1\r\n")}) {
        std::ofstream(folder_.file("damaged.ini"), std::ios::binary) << text;
        logged().clear();
        // One bad line discards the whole file: the first text opens a valid [Software] key before
        // its bad number, yet not even that key remains.
        EXPECT_EQ(describe(loaded("damaged.ini")), describe(RegistryKeyNode{})) << text;
        ASSERT_EQ(logged().size(), 1u) << text;
        EXPECT_NE(logged()[0].find(file("damaged.ini")), String::npos);
    }
    // The loop left a different text under this name, so the first one is written again for the
    // store behind the host functions.
    std::ofstream(folder_.file("damaged.ini"), std::ios::binary) << damaged;
    host::setRegistryStore(host::HKEY_CURRENT_USER, std::make_unique<UserRegistryStore>(file("damaged.ini")));
    host::HKEY key = 0;
    EXPECT_EQ(host::RegOpenKeyExW(host::HKEY_CURRENT_USER, u"Software", 0, host::KEY_READ, &key),
              host::ERROR_FILE_NOT_FOUND);
    // This write replaces the damaged file. Its old bytes must then be found under the ".broken"
    // name, while the new file holds just what was set since. A value of no bytes is written with
    // nothing after the equals sign.
    ASSERT_EQ(host::RegSetValueExW(host::HKEY_CURRENT_USER, u"n", 0, host::REG_BINARY, nullptr, 0),
              host::ERROR_SUCCESS);
    EXPECT_EQ(contents("damaged.ini.broken"), damaged);
    EXPECT_NE(contents("damaged.ini").find("binary:n=\r\n"), std::string::npos);
}

TEST_F(UserRegistryStoreTest, TheDefaultFileIsInTheRoamingDataFolder) {
    // The variable has to be set before the default file name is asked for, or the test would
    // touch the user's real registry file.
    const test::ScopedVariable config("XDG_CONFIG_HOME", folder_.file("config"));
    EXPECT_EQ(userRegistryFileName(), file("config/zoetrope/registry.ini"));
    host::setRegistryStore(host::HKEY_CURRENT_USER, std::make_unique<UserRegistryStore>());
    ASSERT_EQ(host::RegSetValueExW(host::HKEY_CURRENT_USER, u"n", 0, host::REG_BINARY, nullptr, 0),
              host::ERROR_SUCCESS);
    EXPECT_NE(contents("config/zoetrope/registry.ini").find("binary:n="), std::string::npos);
}

} // namespace
} // namespace zt
