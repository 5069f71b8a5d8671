/*
 * Exercises the desktop IShellFolder on a small real tree in a temporary folder: paths are parsed
 * into item lists, and the lists are then used to read attributes and names, to bind to a folder
 * and to list its children. Lists are task-allocator memory that the caller frees; namesOf does
 * that for the list it is given, while displayName leaves it alone. The desktop object is obtained
 * in SetUp and released in TearDown.
 */
#include "host/shell/shell_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"
#include "host/shell/item_id_lists.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

class ShellFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SHGetDesktopFolder(&desktop_), S_OK);
        ASSERT_EQ(::mkdir(folder_.file("Sub").c_str(), 0700), 0);
        // Sub has to exist before this loop, since opening a stream for Sub/Inner.txt does not
        // create folders.
        for (const char* name : {"a.txt", ".hidden", "Sub/Inner.txt"}) std::ofstream(folder_.file(name)) << "x";
        ASSERT_EQ(::symlink(folder_.file("Sub").c_str(), folder_.file("link").c_str()), 0);
    }
    void TearDown() override { desktop_->Release(); }

    std::u16string path(const std::string& name = {}) const {
        return wideName(name.empty() ? folder_.path() : folder_.file(name));
    }
    std::vector<std::u16string> namesOf(ITEMIDLIST* list) const {
        std::vector<std::u16string> names;
        EXPECT_TRUE(itemNames(list, names));
        CoTaskMemFree(list);
        return names;
    }
    // The attributes argument works both ways: it goes in as the bits asked about and comes out as
    // those that hold.
    ITEMIDLIST* parse(IShellFolder* folder, const std::u16string& name, uint32_t* attributes = nullptr) const {
        ITEMIDLIST* list = nullptr;
        EXPECT_EQ(folder->ParseDisplayName(0, nullptr, name.c_str(), nullptr, &list, attributes), S_OK) << "parse";
        return list;
    }
    std::u16string displayName(IShellFolder* folder, const ITEMIDLIST* list, uint32_t flags) const {
        STRRET name{};
        EXPECT_EQ(folder->GetDisplayNameOf(list, flags, &name), S_OK);
        EXPECT_EQ(name.uType, STRRET_WSTR);
        std::u16string text = name.pOleStr ? name.pOleStr : u"";
        CoTaskMemFree(name.pOleStr);
        return text;
    }
    // Takes one item at a time until Next stops giving S_OK, and checks that the last call fetched
    // nothing. namesOf frees each item after reading it.
    std::vector<std::u16string> children(IShellFolder* folder, uint32_t flags) const {
        IEnumIDList* items = nullptr;
        EXPECT_EQ(folder->EnumObjects(0, flags, &items), S_OK);
        std::vector<std::u16string> names;
        ITEMIDLIST* item = nullptr;
        uint32_t fetched = 0;
        while (items->Next(1, &item, &fetched) == S_OK) names.push_back(namesOf(item).at(0));
        EXPECT_EQ(fetched, 0u);
        items->Release();
        return names;
    }

    zt::test::TempFolder folder_;
    IShellFolder* desktop_ = nullptr;
};

TEST_F(ShellFolder, DesktopParsesNativePaths) {
    std::vector<std::u16string> expected = pathSegments(path("Sub/Inner.txt"), false);
    uint32_t eaten = 0;
    ITEMIDLIST* list = nullptr;
    // Either separator, and doubled ones, split the same.
    const std::u16string written = path() + u"//Sub\\Inner.txt";
    ASSERT_EQ(desktop_->ParseDisplayName(0, nullptr, written.c_str(), &eaten, &list, nullptr), S_OK);
    EXPECT_EQ(eaten, written.size());
    EXPECT_EQ(namesOf(list), expected);

    // A relative name, the bare root and a path with .. give E_INVALIDARG; an acceptable path to
    // nothing gives file not found.
    EXPECT_EQ(desktop_->ParseDisplayName(0, nullptr, u"tmp", nullptr, &list, nullptr), E_INVALIDARG);
    EXPECT_EQ(desktop_->ParseDisplayName(0, nullptr, u"/", nullptr, &list, nullptr), E_INVALIDARG);
    EXPECT_EQ(desktop_->ParseDisplayName(0, nullptr, (path() + u"/../x").c_str(), nullptr, &list, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(desktop_->ParseDisplayName(0, nullptr, path("missing").c_str(), nullptr, &list, nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // Names are exact: another letter case is another name.
    EXPECT_EQ(desktop_->ParseDisplayName(0, nullptr, path("sub").c_str(), nullptr, &list, nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // namesOf freed the first list but could not clear this pointer, so null here shows that a
    // failing parse resets its output.
    EXPECT_EQ(list, nullptr);
}

TEST_F(ShellFolder, AttributesOfItems) {
    const uint32_t asked = SFGAO_FOLDER | SFGAO_STREAM | SFGAO_LINK | SFGAO_HIDDEN | SFGAO_FILESYSTEM;
    uint32_t attributes = asked;
    CoTaskMemFree(parse(desktop_, path("Sub"), &attributes));
    EXPECT_EQ(attributes, SFGAO_FOLDER | SFGAO_FILESYSTEM);
    attributes = asked;
    CoTaskMemFree(parse(desktop_, path("link"), &attributes));
    EXPECT_EQ(attributes, SFGAO_FOLDER | SFGAO_LINK | SFGAO_FILESYSTEM);
    attributes = SFGAO_HIDDEN;
    CoTaskMemFree(parse(desktop_, path(".hidden"), &attributes));
    // Only bits asked for come back: the file system bit is missing here because the mask did not
    // hold it.
    EXPECT_EQ(attributes, SFGAO_HIDDEN);

    ITEMIDLIST* file = parse(desktop_, path("a.txt"));
    ITEMIDLIST* sub = parse(desktop_, path("Sub"));
    const ITEMIDLIST* both[] = {file, sub};
    attributes = asked;
    EXPECT_EQ(desktop_->GetAttributesOf(2, both, &attributes), S_OK);
    // For several items the answer is what all share: file has stream and file system, sub has
    // folder and file system, so only file system stays.
    EXPECT_EQ(attributes, SFGAO_FILESYSTEM);
    attributes = asked;
    EXPECT_EQ(desktop_->GetAttributesOf(1, both, &attributes), S_OK);
    EXPECT_EQ(attributes, SFGAO_STREAM | SFGAO_FILESYSTEM);
    CoTaskMemFree(file);
    CoTaskMemFree(sub);
}

TEST_F(ShellFolder, BoundFoldersTakeRelativeNamesAndListTheirChildren) {
    ITEMIDLIST* list = parse(desktop_, path());
    IShellFolder* folder = nullptr;
    ASSERT_EQ(desktop_->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
    // Freed while folder is still in use, so the bound folder must not depend on the caller's
    // list.
    CoTaskMemFree(list);
    EXPECT_EQ(children(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS),
              (std::vector<std::u16string>{u"Sub", u"a.txt", u"link"}));
    // The expected order is by character code, which puts the dot first, then capitals, then small
    // letters.
    EXPECT_EQ(children(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN),
              (std::vector<std::u16string>{u".hidden", u"Sub", u"a.txt", u"link"}));
    // The link is listed as a folder because it leads to one.
    EXPECT_EQ(children(folder, SHCONTF_FOLDERS), (std::vector<std::u16string>{u"Sub", u"link"}));
    EXPECT_EQ(children(folder, SHCONTF_NONFOLDERS), (std::vector<std::u16string>{u"a.txt"}));

    ITEMIDLIST* inner = parse(folder, u"Sub/Inner.txt");
    EXPECT_EQ(displayName(folder, inner, SHGDN_FORPARSING), path("Sub/Inner.txt"));
    EXPECT_EQ(displayName(folder, inner, SHGDN_FORPARSING | SHGDN_INFOLDER), u"Inner.txt");
    EXPECT_EQ(displayName(folder, inner, SHGDN_NORMAL), u"Inner.txt");
    void* object = nullptr;
    EXPECT_EQ(folder->BindToObject(inner, nullptr, IID_IShellFolder, &object), E_INVALIDARG);
    CoTaskMemFree(inner);
    ITEMIDLIST* sub = parse(folder, u"Sub");
    EXPECT_EQ(folder->BindToObject(sub, nullptr, IID_IEnumIDList, &object), E_NOINTERFACE);
    CoTaskMemFree(sub);
    folder->Release();
}

TEST_F(ShellFolder, ForeignListsAreRefused) {
    const uint8_t oddItem[] = {3, 0, 'x', 0, 0};
    const uint8_t dotItem[] = {4, 0, '.', 0, 0, 0};
    const uint8_t emptyItem[] = {2, 0, 0, 0};
    void* object = nullptr;
    STRRET name{};
    // An item starts with its own 16-bit size and a zero size ends the list. Both calls must check
    // an item's content and refuse it rather than use it as a name.
    for (const uint8_t* bytes : {oddItem, dotItem, emptyItem}) {
        const auto* list = reinterpret_cast<const ITEMIDLIST*>(bytes);
        EXPECT_EQ(desktop_->BindToObject(list, nullptr, IID_IShellFolder, &object), E_INVALIDARG);
        EXPECT_EQ(desktop_->GetDisplayNameOf(list, SHGDN_NORMAL, &name), E_INVALIDARG);
    }
}

TEST_F(ShellFolder, TheDesktopsOwnNameIsTheUsersDesktopFolder) {
    const zt::test::ScopedVariable home("HOME", folder_.path());
    // Points the configuration at a folder that does not exist, so no settings of the real user
    // can change the result.
    const zt::test::ScopedVariable config("XDG_CONFIG_HOME", folder_.file("config"));
    // A list with nothing but its end mark stands for the desktop itself.
    const uint8_t empty[] = {0, 0};
    const auto* list = reinterpret_cast<const ITEMIDLIST*>(empty);
    EXPECT_EQ(displayName(desktop_, list, SHGDN_FORPARSING), path("Desktop"));
    EXPECT_EQ(displayName(desktop_, list, SHGDN_NORMAL), u"Desktop");
}

} // namespace
} // namespace host
