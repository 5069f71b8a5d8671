#pragma once
// A fresh clipboard for each test, owned by the hidden window of a GUI application, on the null
// driver's system clipboard and on fake timer ticks; it logs the content-changed signals and the
// log lines.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/core/types.h"
#include "foundation/logging/logging.h"
#include "host/kernel/global_memory.h"
#include "host/winsys/clipboard.h"
#include "platform/clipboard/clipboard.h"
#include "platform/loop/application.h"
#include "tests/platform/loop/fake_ticks.h"
#include "tests/support/null_driver.h"

namespace zt::test {

class SignalCount : public SignalHandler {
public:
    int32_t count = 0;
    void onSignal(RefCountedObject*, int32_t, void*) override { ++count; }
};

inline std::vector<String>& loggedLines() {
    static std::vector<String> lines;
    return lines;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        nullDriver().resetClipboard();
        host::resetClipboard();
        applicationFactory();
        startClipboardModule();
        signals = Ref<SignalCount>::adopt(new SignalCount);
        clipboard->connect(ChangeNotifier::contentChanged, signals.get());
        loggedLines().clear();
        savedHook_ = logTextHook;
        logTextHook = [](const String& text) { loggedLines().push_back(text); };
        blocks_ = host::liveGlobalBlockCount();
        FakeTicks::now = 1000;
    }
    void TearDown() override {
        logTextHook = savedHook_;
        EXPECT_EQ(clipboard->openCount(), 0);
        host::resetClipboard();
        EXPECT_EQ(host::liveGlobalBlockCount(), blocks_);
        if (guiApplication) {
            if (!guiApplication->closed()) guiApplication->shutdown();
            guiApplication->free();
        }
        // The next tests find a clipboard as the program's start made it.
        startClipboardModule();
        nullDriver().resetClipboard();
    }
    static host::HWND hidden() { return guiApplication->hiddenWindow(); }
    // Stores a block of the bytes as the format, emptying the clipboard first.
    static void putBlock(host::UINT format, const Bytes& bytes) {
        ClipboardScope scope(*clipboard);
        ASSERT_TRUE(scope);
        clipboard->clear();
        host::HGLOBAL block = host::GlobalAlloc(host::GMEM_MOVEABLE | host::GMEM_SHARE, bytes.size());
        if (!bytes.empty()) std::memcpy(host::GlobalLock(block), bytes.data(), bytes.size());
        host::GlobalUnlock(block);
        ASSERT_EQ(host::SetClipboardData(format, block), block);
    }
    // The bytes of the format's block; empty without one.
    static Bytes blockBytes(host::UINT format) {
        ClipboardScope scope(*clipboard);
        host::HGLOBAL block = host::GetClipboardData(format);
        if (!block) return {};
        const auto* data = static_cast<const uint8_t*>(host::GlobalLock(block));
        Bytes bytes(data, data + host::GlobalSize(block));
        host::GlobalUnlock(block);
        return bytes;
    }

    FakeTicks ticks;
    Ref<SignalCount> signals;

private:
    LogTextHook savedHook_ = nullptr;
    int32_t blocks_ = 0;
};

} // namespace zt::test
