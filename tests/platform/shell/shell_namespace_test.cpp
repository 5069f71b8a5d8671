/*
 * Checks how paths become item lists, how lists are measured and joined, which memory is freed,
 * and how display names are read. ScriptedFolder replaces the shell's folder where a test must
 * decide which names are parsed; the file system tests pass no folder and use real files. Lists
 * are built with listOf and read back with namesOf. They live in shell memory, so each test hands
 * its lists to freeShellMemory.
 */
#include "platform/shell/shell_namespace.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "foundation/text/utf16.h"
#include "host/shell/special_folders.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// A list of items, each holding the UTF-16 text of one name.
host::ITEMIDLIST* listOf(const std::vector<String>& names) {
    // An item is a 16-bit size followed by its text, and the size counts its own two bytes. "a"
    // takes 4 bytes and "bc" takes 6, so both with the final zero size make 12.
    Bytes bytes;
    for (const String& name : names) {
        const auto size = static_cast<uint16_t>(2 + name.size() * 2);
        // Kept as an offset, because the resize may move the buffer.
        const std::size_t at = bytes.size();
        bytes.resize(at + size);
        std::memcpy(bytes.data() + at, &size, 2);
        std::memcpy(bytes.data() + at + 2, name.data(), name.size() * 2);
    }
    // The zero size ends the list; for no names it is the whole list.
    bytes.resize(bytes.size() + 2, 0);
    void* block = allocShellMemory(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    return static_cast<host::ITEMIDLIST*>(block);
}

std::vector<String> namesOf(const host::ITEMIDLIST* list) {
    std::vector<String> names;
    const auto* at = reinterpret_cast<const uint8_t*>(list);
    // The size is copied out rather than read through a pointer, as an item need not be aligned. A
    // size of 4 gives (4 - 2) / 2 = 1 character, and the step by the same size lands on the next
    // item.
    for (uint16_t size; std::memcpy(&size, at, 2), size != 0; at += size)
        names.emplace_back(reinterpret_cast<const Char*>(at + 2), (size - 2) / 2);
    return names;
}

// A folder that accepts the names of a fixed set (a folder's names joined by '|' below it),
// records what it was asked to parse and answers display names in one STRRET form.
class ScriptedFolder final : public host::IShellFolder {
public:
    // The calls are held by reference and shared with the child folders, which puts the whole
    // descent into one record. The vector must outlive every folder made from it.
    ScriptedFolder(std::vector<String>& calls, std::set<String> accepted, String path = {})
        : calls_(calls)
        , accepted_(std::move(accepted))
        , path_(std::move(path)) {}

    host::HRESULT QueryInterface(host::REFIID iid, void** object) override {
        if (iid != host::IID_IShellFolder && iid != host::IID_IUnknown) return host::E_NOINTERFACE;
        AddRef();
        *object = this;
        return host::S_OK;
    }
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override {
        // The count is kept in a local because the member is gone once the object deletes itself.
        // It starts at 1 for the creator, and the private destructor leaves Release as the way to
        // end a folder.
        const uint32_t left = --count_;
        if (left == 0) delete this;
        return left;
    }
    host::HRESULT ParseDisplayName(host::HWND, host::IBindCtx*, const char16_t* name, uint32_t*,
                                   host::ITEMIDLIST** list, uint32_t*) override {
        // Recorded before the check, so refused names show up in the expected calls too.
        calls_.push_back(name);
        if (!accepted_.count(below(name))) return host::E_FAIL;
        *list = listOf({name});
        return host::S_OK;
    }
    host::HRESULT EnumObjects(host::HWND, uint32_t, host::IEnumIDList**) override { return host::E_NOTIMPL; }
    host::HRESULT BindToObject(const host::ITEMIDLIST* list, host::IBindCtx*, host::REFIID iid,
                               void** object) override {
        // The child starts with one reference and QueryInterface adds the caller's. Releasing the
        // first leaves the caller as sole owner, or deletes the child if the interface was
        // refused.
        auto* child = new ScriptedFolder(calls_, accepted_, below(namesOf(list).at(0)));
        const host::HRESULT result = child->QueryInterface(iid, object);
        child->Release();
        return result;
    }
    host::HRESULT BindToStorage(const host::ITEMIDLIST*, host::IBindCtx*, host::REFIID, void**) override {
        return host::E_NOTIMPL;
    }
    host::HRESULT CompareIDs(host::LPARAM, const host::ITEMIDLIST*, const host::ITEMIDLIST*) override {
        return host::E_NOTIMPL;
    }
    host::HRESULT CreateViewObject(host::HWND, host::REFIID, void**) override { return host::E_NOTIMPL; }
    host::HRESULT GetAttributesOf(uint32_t, const host::ITEMIDLIST**, uint32_t*) override { return host::E_NOTIMPL; }
    host::HRESULT GetUIObjectOf(host::HWND, uint32_t, const host::ITEMIDLIST**, host::REFIID, uint32_t*,
                                void**) override {
        return host::E_NOTIMPL;
    }
    host::HRESULT GetDisplayNameOf(const host::ITEMIDLIST*, uint32_t, host::STRRET* name) override {
        name->uType = strretType;
        if (strretType == host::STRRET_WSTR) {
            // The block passes to the caller, who has to free it. The folder keeps the address so
            // that a test can ask the allocator about it afterwards. The size includes the
            // terminator: 5 units, 10 bytes.
            wideName = static_cast<char16_t*>(allocShellMemory(sizeof u"wide"));
            std::memcpy(wideName, u"wide", sizeof u"wide");
            name->pOleStr = wideName;
        } else if (strretType == host::STRRET_OFFSET) {
            name->uOffset = offset;
        } else {
            // Also reached for a type that is none of the known forms, so such an answer still
            // carries text that the reader has to ignore.
            std::strcpy(name->cStr, "narrow");
        }
        return host::S_OK;
    }
    host::HRESULT SetNameOf(host::HWND, const host::ITEMIDLIST*, const char16_t*, uint32_t,
                            host::ITEMIDLIST**) override {
        return host::E_NOTIMPL;
    }

    uint32_t strretType = host::STRRET_WSTR;
    uint32_t offset = 0;
    char16_t* wideName = nullptr;

private:
    ~ScriptedFolder() = default;
    // Builds the key looked up in the accepted set: "share" parsed in the folder "\\srv" becomes
    // "\\srv|share". The same name can thus be accepted in one folder and refused in another.
    String below(const String& name) const { return path_.empty() ? name : path_ + u"|" + name; }

    std::vector<String>& calls_;
    std::set<String> accepted_;
    String path_;
    uint32_t count_ = 1;
};

TEST(ShellNamespace, PathsSplitWhereTheParserRefusesThemWhole) {
    // The whole path is tried first. When it is refused, the first segment is parsed alone, its
    // folder is bound, and the rest is tried there in the same way. For "\\srv\share\x" that means
    // the whole, "\\srv", "share\x", "share" and "x", and the resulting list has one item per
    // accepted segment.
    struct Row {
        const char16_t* path;
        std::set<String> accepted;
        std::vector<String> calls;
        std::vector<String> items;
    } rows[] = {
        {u"C:\\dir\\file", {u"C:\\dir\\file"}, {u"C:\\dir\\file"}, {u"C:\\dir\\file"}},
        {u"\\\\srv\\share\\x",
         {u"\\\\srv", u"\\\\srv|share", u"\\\\srv|share|x"},
         {u"\\\\srv\\share\\x", u"\\\\srv", u"share\\x", u"share", u"x"},
         {u"\\\\srv", u"share", u"x"}},
        {u"C:\\dir", {u"C:", u"C:|dir"}, {u"C:\\dir", u"C:", u"dir"}, {u"C:", u"dir"}},
        // A doubled separator after the drive keeps one in the first segment.
        {u"C:\\\\dir", {u"C:\\", u"C:\\|dir"}, {u"C:\\\\dir", u"C:\\", u"dir"}, {u"C:\\", u"dir"}},
        {u"//srv/share/x",
         {u"//srv", u"//srv|share", u"//srv|share|x"},
         {u"//srv/share/x", u"//srv", u"share/x", u"share", u"x"},
         {u"//srv", u"share", u"x"}},
        {u"/usr/lib\\x",
         {u"/usr", u"/usr|lib", u"/usr|lib|x"},
         {u"/usr/lib\\x", u"/usr", u"lib\\x", u"lib", u"x"},
         {u"/usr", u"lib", u"x"}},
        // The rest is asked for whole, then as its first segment.
        {u"/usr/none", {u"/usr"}, {u"/usr/none", u"/usr", u"none", u"none"}, {}},
        {u"", {}, {u""}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(utf16ToUtf8(row.path));
        std::vector<String> calls;
        auto* folder = new ScriptedFolder(calls, row.accepted);
        host::ITEMIDLIST* list = nullptr;
        // A row without items is a path that must fail, even if its first segment was accepted, as
        // with "/usr/none".
        EXPECT_EQ(pidlFromPath(folder, row.path, list, nullptr), !row.items.empty());
        EXPECT_EQ(calls, row.calls);
        if (list) {
            EXPECT_EQ(namesOf(list), row.items);
        }
        // The pointer may still be null after a failed row, which freeShellMemory accepts.
        freeShellMemory(list);
        folder->Release();
    }
}

class FileSystemPaths : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(folder_.file("Sub").c_str(), 0700), 0);
        std::ofstream(folder_.file("Sub/File.txt")) << "x";
    }
    String path(const std::string& name) const { return utf8ToUtf16(folder_.file(name)); }
    static String pathOf(const host::ITEMIDLIST* list) {
        char16_t text[host::MAX_PATH];
        return host::SHGetPathFromIDListW(list, text) ? String(text) : String();
    }

    test::TempFolder folder_;
};

TEST_F(FileSystemPaths, WholePathsAndSegmentsInAnotherCase) {
    host::ITEMIDLIST* list = nullptr;
    // The attributes go in as the ones asked about and come back as the ones the item has. They
    // are set again before each call because the answer overwrites the question.
    uint32_t attributes = host::SFGAO_STREAM | host::SFGAO_FOLDER;
    ASSERT_TRUE(pidlFromPath(nullptr, path("Sub//File.txt"), list, &attributes));
    // The doubled separator is gone from the resulting path.
    EXPECT_EQ(pathOf(list), path("Sub/File.txt"));
    EXPECT_EQ(attributes, host::SFGAO_STREAM);
    freeShellMemory(list);

    attributes = host::SFGAO_STREAM | host::SFGAO_FOLDER;
    ASSERT_TRUE(pidlFromPath(nullptr, path("SUB/file.TXT"), list, &attributes));
    // The list carries the names as they are on disk, not in the case that was asked for.
    EXPECT_EQ(pathOf(list), path("Sub/File.txt"));
    EXPECT_EQ(attributes, host::SFGAO_STREAM);
    freeShellMemory(list);

    attributes = host::SFGAO_STREAM | host::SFGAO_FOLDER;
    ASSERT_TRUE(pidlFromPath(nullptr, path("sub"), list, &attributes));
    EXPECT_EQ(attributes, host::SFGAO_FOLDER);
    freeShellMemory(list);
    // The free above already cleared the pointer, and the failed parse must leave it null.
    EXPECT_FALSE(pidlFromPath(nullptr, path("Sub/Missing.txt"), list, nullptr));
    EXPECT_EQ(list, nullptr);
}

TEST(ShellNamespace, ListSizesAndCombinations) {
    host::ITEMIDLIST* first = listOf({u"a", u"bc"});
    host::ITEMIDLIST* second = listOf({u"d"});
    EXPECT_EQ(itemIdListSize(nullptr), 0);
    // The final zero size counts as well: 2 bytes for it, 4 for "a" and 6 for "bc".
    EXPECT_EQ(itemIdListSize(first), 2 + 4 + 6);
    host::ITEMIDLIST* copy = combineItemIdLists(nullptr, second);
    ASSERT_NE(copy, nullptr);
    // Joining with no first list gives a block of its own, so the copy and the second list are
    // freed separately.
    EXPECT_NE(copy, second);
    EXPECT_EQ(itemIdListSize(copy), itemIdListSize(second));
    EXPECT_EQ(std::memcmp(copy, second, 6), 0);
    host::ITEMIDLIST* both = combineItemIdLists(first, second);
    EXPECT_EQ(namesOf(both), (std::vector<String>{u"a", u"bc", u"d"}));
    // Only one final zero size remains: 12 + 6 - 2 = 16 bytes.
    EXPECT_EQ(itemIdListSize(both), 2 + 4 + 6 + 4);
    EXPECT_ASSERTION(combineItemIdLists(first, nullptr), "second list");
    for (host::ITEMIDLIST* list : {first, second, copy, both}) EXPECT_TRUE(freeShellMemory(list));
}

TEST(ShellNamespace, OnlyTheAllocatorsOwnBlocksAreFreed) {
    int foreign = 0;
    // freeShellMemory takes the pointer by reference and clears it only when it freed the block,
    // so a foreign pointer must come back unchanged.
    int* pointer = &foreign;
    EXPECT_FALSE(freeShellMemory(pointer));
    EXPECT_EQ(pointer, &foreign);
    void* none = nullptr;
    EXPECT_FALSE(freeShellMemory(none));
    void* own = allocShellMemory(16);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(freeShellMemory(own));
    EXPECT_EQ(own, nullptr);
    host::IShellFolder* desktop = desktopShellFolder();
    ASSERT_EQ(desktop, namespaceDesktopFolder);
    // The folder came with a counted reference that the test has to give back.
    desktop->Release();
}

TEST(ShellNamespace, DisplayNamesInEveryStrretForm) {
    std::vector<String> calls;
    auto* folder = new ScriptedFolder(calls, {});
    // One item whose bytes hold an 8-bit name after its size.
    const uint8_t item[] = {7, 0, 'a', 'b', 'c', 'd', 0, 0, 0};
    // The item's size of 7 covers the size itself, "abcd" and its zero byte; the last two bytes
    // end the list.
    const auto* list = reinterpret_cast<const host::ITEMIDLIST*>(item);
    EXPECT_EQ(shellDisplayName(folder, list, 0), u"wide");
    // Reading the name must also free the text the folder allocated. The old address is only asked
    // about here, not read.
    EXPECT_EQ(namespaceAllocator->DidAlloc(folder->wideName), 0);
    folder->strretType = host::STRRET_OFFSET;
    // The offset counts from the start of the item, so 2 skips its size and points at the "a".
    folder->offset = 2;
    EXPECT_EQ(shellDisplayName(folder, list, 0), u"abcd");
    // Offset 9 lies beyond the item's 7 bytes and gives an empty name instead of a read outside
    // it.
    folder->offset = 9;
    EXPECT_EQ(shellDisplayName(folder, list, 0), u"");
    folder->strretType = host::STRRET_CSTR;
    EXPECT_EQ(shellDisplayName(folder, list, 0), u"narrow");
    // No known form has this type. The folder still fills in "narrow", but the result has to be
    // empty.
    folder->strretType = 3;
    EXPECT_EQ(shellDisplayName(folder, list, 0), u"");
    folder->Release();
}

} // namespace
} // namespace zt
