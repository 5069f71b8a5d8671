/*
 * Checks COM start-up, the creation of built-in classes and the task allocator. Creating an object
 * depends on the calling thread's own initialisation count, so tests initialise first and balance
 * each successful call with CoUninitialize. The allocator keeps track of its blocks, which lets it
 * recognise an address it did not hand out.
 */
#include "host/shell/com.h"

#include <gtest/gtest.h>
#include <thread>

#include "host/shell/shell_folder.h"

namespace host {
namespace {

TEST(Com, InitialisationIsCountedPerThread) {
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellDesktop, nullptr, CLSCTX_INPROC_SERVER, IID_IShellFolder, &object),
              CO_E_NOTINITIALIZED);
    // S_OK and S_FALSE both count and each needs its own CoUninitialize. The refused change of
    // mode does not count, so two calls below bring the thread back to zero.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // The new thread starts uninitialised although this one is at two, and it is free to choose
    // the other mode.
    std::thread([] {
        void* other = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_ShellDesktop, nullptr, CLSCTX_INPROC_SERVER, IID_IShellFolder, &other),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
    CoUninitialize();
    // One initialisation is left after the first CoUninitialize, so creation still works.
    EXPECT_EQ(CoCreateInstance(CLSID_ShellDesktop, nullptr, CLSCTX_INPROC_SERVER, IID_IShellFolder, &object), S_OK);
    ASSERT_NE(object, nullptr);
    static_cast<IShellFolder*>(object)->Release();
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(CLSID_ShellDesktop, nullptr, CLSCTX_INPROC_SERVER, IID_IShellFolder, &object),
              CO_E_NOTINITIALIZED);
}

TEST(Com, OnlyBuiltInClassesAreMade) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // Starts as a non-null value so that the check below proves the failing call cleared it.
    void* object = &object;
    const CLSID unknownClass{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(CoCreateInstance(unknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellDesktop, nullptr, CLSCTX_INPROC_SERVER, IID_IMalloc, &object), E_NOINTERFACE);
    // The allocator serves merely as a non-null outer object, which is enough to request
    // aggregation.
    IUnknown* outer = taskAllocator();
    EXPECT_EQ(CoCreateInstance(CLSID_ShellDesktop, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              CLASS_E_NOAGGREGATION);
    CoUninitialize();
}

TEST(Com, TaskAllocatorKnowsItsBlocks) {
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    void* block = allocator->Alloc(10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(allocator->DidAlloc(block), 1);
    EXPECT_EQ(allocator->GetSize(block), 10u);
    // The address of a local variable stands for a block the allocator did not make.
    int foreign = 0;
    EXPECT_EQ(allocator->DidAlloc(&foreign), 0);
    EXPECT_EQ(allocator->DidAlloc(nullptr), -1);
    EXPECT_EQ(allocator->GetSize(&foreign), static_cast<std::size_t>(-1));
    // A foreign block is left alone rather than handed to free.
    allocator->Free(&foreign);
    CoTaskMemFree(&foreign);
    EXPECT_EQ(allocator->Realloc(&foreign, 4), nullptr);
    block = allocator->Realloc(block, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(allocator->GetSize(block), 100u);
    // The block came from the IMalloc interface and is freed through the plain function: both work
    // on the same set of blocks.
    CoTaskMemFree(block);
    EXPECT_EQ(allocator->DidAlloc(block), 0);
    // A request for zero bytes still gives a real block that is tracked and has to be freed.
    void* zero = CoTaskMemAlloc(0);
    EXPECT_NE(zero, nullptr);
    EXPECT_EQ(allocator->DidAlloc(zero), 1);
    allocator->Free(zero);
    void* asIUnknown = nullptr;
    EXPECT_EQ(allocator->QueryInterface(IID_IUnknown, &asIUnknown), S_OK);
    EXPECT_EQ(asIUnknown, static_cast<void*>(allocator));
    allocator->Release();
}

} // namespace
} // namespace host
