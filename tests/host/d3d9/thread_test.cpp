// Devices used from several threads: the device lock serialises the calls, and an open lock keeps
// its memory valid while other threads let go of everything.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/host/d3d9/device_fixture.h"

namespace host::test {
namespace {

class ThreadsTest : public DeviceTest {};
D3D9_ON_EVERY_BACKEND(ThreadsTest);

// One step another thread waits for.
class Signal {
public:
    // The flag stays set, so a wait that starts after the raise returns at once. Setting it under
    // the lock keeps the notification from slipping between a waiter's check and its sleep.
    void raise() {
        std::lock_guard guard(lock_);
        raised_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock guard(lock_);
        // The condition is tested again after each wake-up, since a condition variable may wake
        // without a notification.
        changed_.wait(guard, [this] { return raised_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool raised_ = false;
};

TEST_P(ThreadsTest, LockedMemoryOutlivesTheReleaseOfTextureAndDevice) {
    IDirect3DTexture9* t = texture(256, 256, D3DPOOL_SYSTEMMEM);
    Signal locked, released;
    // Starts as an error, so the last check passes only if the writer got as far as a successful
    // unlock. It is read after the join and needs no lock.
    HRESULT unlocked = D3DERR_INVALIDCALL;
    std::thread writer([&] {
        D3DLOCKED_RECT rect;
        ASSERT_EQ(t->LockRect(0, &rect, nullptr, D3DLOCK_NOSYSLOCK), D3D_OK);
        locked.raise();
        released.wait();
        auto* bytes = static_cast<uint8_t*>(rect.pBits);
        // Steps by the pitch but fills only the 256 texels of 4 bytes in a row, touching every row
        // after both releases.
        for (INT y = 0; y < 256; ++y) std::memset(bytes + y * rect.Pitch, y, 256 * 4);
        unlocked = t->UnlockRect(0);
    });
    locked.wait();
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    // The end is recorded at the device's last Release, while the texture's lock is still open,
    // and not at the later unlock.
    if (log) {
        EXPECT_TRUE(log->ended);
        EXPECT_EQ(log->endReport.size(), 1u);
    }
    released.raise();
    writer.join();
    EXPECT_EQ(unlocked, D3D_OK);
}

TEST_P(ThreadsTest, DecoderThreadsWriteTexturesWhileTheMainThreadDraws) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    // Three vertices of 16 bytes: 12 for the position and 4 for the colour.
    ASSERT_EQ(device->CreateVertexBuffer(3 * 16, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &buffer), D3D_OK);
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, 16), D3D_OK);
    std::atomic<int> failures{0};
    std::vector<std::thread> decoders;
    for (int n = 0; n < 4; ++n)
        decoders.emplace_back([&, n] {
            // The thread number n is captured by value, because the loop outside goes on changing
            // its own while the threads run.
            for (int i = 0; i < 40; ++i) {
                IDirect3DTexture9* staging = nullptr;
                IDirect3DTexture9* frame = nullptr;
                if (device->CreateTexture(32, 16, 1, 0, D3DFMT_L8, D3DPOOL_SYSTEMMEM, &staging) != D3D_OK ||
                    device->CreateTexture(32, 16, 1, 0, D3DFMT_L8, D3DPOOL_DEFAULT, &frame) != D3D_OK) {
                    ++failures;
                    return;
                }
                D3DLOCKED_RECT rect;
                if (staging->LockRect(0, &rect, nullptr, 0) == D3D_OK) {
                    // The fill value is at most 3 + 39 = 42 and differs from one round to the
                    // next, so a stale upload is noticed.
                    std::memset(rect.pBits, n + i, static_cast<std::size_t>(rect.Pitch) * 16);
                    staging->UnlockRect(0);
                } else {
                    ++failures;
                }
                if (device->UpdateTexture(staging, frame) != D3D_OK) ++failures;
                frame->PreLoad();
                if (*levelOf(frame, 0).at(31, 15) != static_cast<uint8_t>(n + i)) ++failures;
                // Each thread binds to its own stage and so never replaces another's texture. The
                // stage holds a reference, which keeps the texture alive for the draws after the
                // Release below.
                device->SetTexture(static_cast<DWORD>(n), frame);
                staging->Release();
                frame->Release();
            }
        });
    constexpr int draws = 400;
    for (int i = 0; i < draws; ++i) {
        device->BeginScene();
        if (device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1) != D3D_OK) ++failures;
        device->EndScene();
    }
    // The failures and the recorded draws are read only once no decoder is running.
    for (auto& d : decoders) d.join();
    EXPECT_EQ(failures, 0);
    if (log) {
        EXPECT_EQ(log->draws.size(), static_cast<std::size_t>(draws));
    }
    // Unbinding drops the stages' references to the last four frames.
    for (DWORD stage = 0; stage < 4; ++stage) device->SetTexture(stage, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

} // namespace
} // namespace host::test
