/*
 * Checks shell items made from parsing names, and the arrays and enumerators that hand such items
 * out. The first test starts from a path with backslashes, reads its names and walks up to the
 * root; the second reads one array by index and by enumerator. Objects received through a pointer
 * are the test's own, so it releases them itself.
 */
#include "host/shell/shell_items.h"

#include <gtest/gtest.h>

#include <string>

#include "host/kernel/errors.h"
#include "host/shell/com.h"

namespace host {
namespace {

std::u16string displayName(IShellItem* item, uint32_t kind) {
    char16_t* text = nullptr;
    if (FAILED(item->GetDisplayName(kind, &text))) return u"(failed)";
    // The name is copied before its buffer is freed, and the buffer is freed only after a call
    // that succeeded.
    std::u16string out = text;
    CoTaskMemFree(text);
    return out;
}

TEST(ShellItems, ParsingNamesOfExistingPathsOnly) {
    IShellItem* item = nullptr;
    ASSERT_EQ(SHCreateItemFromParsingName(u"\\tmp\\", nullptr, IID_IShellItem, reinterpret_cast<void**>(&item)), S_OK);
    EXPECT_EQ(displayName(item, SIGDN_FILESYSPATH), u"/tmp");
    EXPECT_EQ(displayName(item, SIGDN_NORMALDISPLAY), u"tmp");
    EXPECT_EQ(displayName(item, 0x12345), u"(failed)");
    uint32_t attributes = 0;
    EXPECT_EQ(item->GetAttributes(SFGAO_FOLDER | SFGAO_FILESYSTEM, &attributes), S_OK);
    IShellItem* parent = nullptr;
    ASSERT_EQ(item->GetParent(&parent), S_OK);
    EXPECT_EQ(displayName(parent, SIGDN_FILESYSPATH), u"/");
    IShellItem* above = nullptr;
    EXPECT_EQ(parent->GetParent(&above), S_FALSE);
    EXPECT_EQ(above, nullptr);
    // The order starts at -1, so the 1 expected below can only come from the call.
    int32_t order = -1;
    EXPECT_EQ(item->Compare(parent, 0, &order), S_FALSE);
    EXPECT_EQ(order, 1);
    parent->Release();
    item->Release();

    // A pointer to itself is not null, so the null expected below shows that the failing call
    // cleared it.
    void* none = &none;
    EXPECT_EQ(SHCreateItemFromParsingName(u"/no such folder/x", nullptr, IID_IShellItem, &none),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(SHCreateItemFromParsingName(u"relative", nullptr, IID_IShellItem, &none), E_INVALIDARG);
    EXPECT_EQ(SHCreateItemFromParsingName(u"/", nullptr, IID_IShellFolder, &none), E_NOINTERFACE);
}

TEST(ShellItems, ArraysHandOutTheirItems) {
    IShellItemArray* array = makeShellItemArray({u"/a/b", u"/c"});
    uint32_t count = 0;
    EXPECT_EQ(array->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2u);
    IShellItem* item = nullptr;
    ASSERT_EQ(array->GetItemAt(1, &item), S_OK);
    EXPECT_EQ(shellItemPath(item), u"/c");
    item->Release();
    EXPECT_EQ(array->GetItemAt(2, &item), E_INVALIDARG);
    IEnumShellItems* items = nullptr;
    ASSERT_EQ(array->EnumItems(&items), S_OK);
    EXPECT_EQ(items->Skip(1), S_OK);
    // A clone keeps the position: after Skip(1) of two items the copy hands out /c and is then at
    // its end.
    IEnumShellItems* copy = nullptr;
    ASSERT_EQ(items->Clone(&copy), S_OK);
    IShellItem* one = nullptr;
    EXPECT_EQ(copy->Next(1, &one, nullptr), S_OK);
    EXPECT_EQ(shellItemPath(one), u"/c");
    one->Release();
    EXPECT_EQ(copy->Next(1, &one, nullptr), S_FALSE);
    copy->Release();
    items->Release();
    array->Release();
}

} // namespace
} // namespace host
