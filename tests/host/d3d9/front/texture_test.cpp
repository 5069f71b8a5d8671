/*
 * Tests the rules for locking textures and volumes and for carrying their contents from system
 * memory to the default pool with UpdateTexture. Locks on a staging texture record dirty regions,
 * an update copies those regions and clears them, and the tests read the destination's pixel store
 * to see what arrived. To tell copied pixels from untouched ones, the staging memory is filled
 * with a marker byte through a lock that records nothing. Other tests cover refused calls, the
 * layout of new resources and the preload call.
 */
#include "host/d3d9/front/texture.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "tests/host/d3d9/device_fixture.h"

namespace host::test {
namespace {

// Not zero, so it stands out from the zeros that new resources hold.
constexpr uint8_t marker = 0xAB;

class TextureRulesTest : public DeviceTest {
protected:
    // Fills a level with the marker without dirtying it.
    void fillQuietly(IDirect3DTexture9* t, UINT level) {
        // NO_DIRTY_UPDATE matters here: a plain lock would mark the whole level dirty, and the
        // next update would copy all of it whatever the test locked afterwards.
        D3DLOCKED_RECT locked;
        ASSERT_EQ(t->LockRect(level, &locked, nullptr, D3DLOCK_NO_DIRTY_UPDATE), D3D_OK);
        std::memset(locked.pBits, marker, levelOf(t, level).bytes.size());
        ASSERT_EQ(t->UnlockRect(level), D3D_OK);
    }

    // The rectangle of pixels of a level that hold the marker; empty when none do.
    RECT markedArea(IDirect3DTexture9* t, UINT level) {
        const d3d9::PixelStore& s = levelOf(t, level);
        // The bounds start inside out, so the first marked pixel sets all four of them. If none is
        // found, right stays at -1 and the result is the empty rectangle.
        RECT area{INT32_MAX, INT32_MAX, -1, -1};
        for (UINT y = 0; y < s.height; ++y)
            for (UINT x = 0; x < s.width; ++x)
                if (*s.at(x, y) == marker) {
                    // Right and bottom are exclusive, hence the + 1: a single marked pixel at (7,
                    // 7) gives {7, 7, 8, 8}. The result is a bounding box, so unmarked pixels may
                    // lie inside it.
                    area = {std::min<LONG>(area.left, x), std::min<LONG>(area.top, y),
                            std::max<LONG>(area.right, x + 1), std::max<LONG>(area.bottom, y + 1)};
                }
        return area.right < 0 ? RECT{} : area;
    }
};

D3D9_ON_EVERY_BACKEND(TextureRulesTest);

// For each case, a first update clears the initial dirty state, the marker is filled in
// unrecorded, the case's locks are opened and closed, and a second update runs. What is marked in
// the destination is then exactly what those locks recorded.
TEST_P(TextureRulesTest, UpdateCopiesOnlyWhatLocksDirtied) {
    struct Lock {
        std::optional<RECT> rect;
        DWORD flags;
    };
    // The copied field is the bounding box expected in the destination; an empty one means the
    // update must copy nothing.
    struct Case {
        const char* name;
        std::vector<Lock> locks;
        RECT copied;
    };
    const Case cases[] = {
        {"a partial rectangle is copied alone", {{RECT{2, 1, 5, 3}, 0}}, {2, 1, 5, 3}},
        {"NOSYSLOCK records as well", {{RECT{0, 6, 8, 8}, D3DLOCK_NOSYSLOCK}}, {0, 6, 8, 8}},
        {"READONLY adds nothing", {{RECT{2, 1, 5, 3}, D3DLOCK_READONLY}}, {}},
        {"NO_DIRTY_UPDATE adds nothing", {{RECT{2, 1, 5, 3}, D3DLOCK_NO_DIRTY_UPDATE}}, {}},
        {"a whole lock dirties the whole level", {{std::nullopt, 0}}, {0, 0, 8, 8}},
        {"two rectangles, each copied", {{RECT{0, 0, 1, 1}, 0}, {RECT{7, 7, 8, 8}, 0}}, {0, 0, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* staging = texture(8, 8, D3DPOOL_SYSTEMMEM);
        IDirect3DTexture9* dest = texture(8, 8, D3DPOOL_DEFAULT);
        // A new system-memory texture is dirty whole; its zeros go over first.
        EXPECT_EQ(device->UpdateTexture(staging, dest), D3D_OK);
        fillQuietly(staging, 0);
        for (const Lock& lock : c.locks) {
            D3DLOCKED_RECT locked;
            // The locks write nothing. Taking a lock is enough to record its rectangle, since the
            // marker is already in place.
            ASSERT_EQ(staging->LockRect(0, &locked, lock.rect ? &*lock.rect : nullptr, lock.flags), D3D_OK);
            ASSERT_EQ(staging->UnlockRect(0), D3D_OK);
        }
        uint64_t version = levelOf(dest, 0).version;
        EXPECT_EQ(device->UpdateTexture(staging, dest), D3D_OK);
        EXPECT_EQ(markedArea(dest, 0), c.copied);
        // The version of the destination level has to rise when pixels were copied and stay put
        // when none were, so both directions are compared.
        EXPECT_EQ(levelOf(dest, 0).version > version, c.copied.right > 0);
        // Two opposite corners have the same bounding box as a full copy, {0, 0, 8, 8}. The
        // untouched pixel at (3, 3) tells the two apart.
        if (c.locks.size() == 2) {
            EXPECT_EQ(*levelOf(dest, 0).at(3, 3), 0) << "between the two rectangles";
        }
        // The update cleared the region: a second one copies nothing.
        std::memset(levelOf(dest, 0).bytes.data(), 0, levelOf(dest, 0).bytes.size());
        // The staging level still holds the marker and the destination was just zeroed, so a
        // region left dirty would show up here.
        EXPECT_EQ(device->UpdateTexture(staging, dest), D3D_OK);
        EXPECT_EQ(markedArea(dest, 0), RECT{});
        staging->Release();
        dest->Release();
    }
}

TEST_P(TextureRulesTest, SmallerLevelsTakeTheDirtyRegionScaledOutward) {
    IDirect3DTexture9* staging = texture(8, 8, D3DPOOL_SYSTEMMEM, D3DFMT_L8, 0);
    // The destination is the source's three smallest levels: 4 x 4, 2 x 2, 1 x 1.
    IDirect3DTexture9* dest = texture(4, 4, D3DPOOL_DEFAULT, D3DFMT_L8, 0);
    ASSERT_EQ(staging->GetLevelCount(), 4u);
    ASSERT_EQ(dest->GetLevelCount(), 3u);
    // Clears the dirty state the new staging texture starts with, before the marker goes in.
    EXPECT_EQ(device->UpdateTexture(staging, dest), D3D_OK);
    for (UINT level = 0; level < 4; ++level) fillQuietly(staging, level);
    // Locking a smaller level alone records nothing; the largest level's rectangle counts for all.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(staging->LockRect(1, &locked, nullptr, 0), D3D_OK);
    ASSERT_EQ(staging->UnlockRect(1), D3D_OK);
    EXPECT_EQ(device->UpdateTexture(staging, dest), D3D_OK);
    EXPECT_EQ(markedArea(dest, 0), RECT{});
    // Halving rounds left and top down and right and bottom up, so that no touched pixel is lost.
    // {2, 2, 5, 7} becomes {1, 1, 3, 4} on the 4 x 4 level; divided by 4 it becomes {0, 0, 2, 2},
    // and by 8 {0, 0, 1, 1}.
    RECT rect{2, 2, 5, 7};
    ASSERT_EQ(staging->LockRect(0, &locked, &rect, 0), D3D_OK);
    ASSERT_EQ(staging->UnlockRect(0), D3D_OK);
    EXPECT_EQ(device->UpdateTexture(staging, dest), D3D_OK);
    // Level 0 of the destination corresponds to level 1 of the source, so the rectangle has been
    // halved once already.
    EXPECT_EQ(markedArea(dest, 0), (RECT{1, 1, 3, 4}));
    EXPECT_EQ(markedArea(dest, 1), (RECT{0, 0, 2, 2}));
    EXPECT_EQ(markedArea(dest, 2), (RECT{0, 0, 1, 1}));
    staging->Release();
    dest->Release();
}

// The same dirty rules with a depth added: an unrecorded fill and a read-only lock lead to no
// copy, a plain lock of a box copies that box alone, and a further update copies nothing.
TEST_P(TextureRulesTest, VolumesAlike) {
    auto volume = [&](D3DPOOL pool) {
        IDirect3DVolumeTexture9* v = nullptr;
        EXPECT_EQ(device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, pool, &v), D3D_OK);
        return v;
    };
    IDirect3DVolumeTexture9* staging = volume(D3DPOOL_SYSTEMMEM);
    IDirect3DVolumeTexture9* dest = volume(D3DPOOL_DEFAULT);
    EXPECT_EQ(device->UpdateTexture(staging, dest), D3D_OK);
    D3DLOCKED_BOX locked;
    ASSERT_EQ(staging->LockBox(0, &locked, nullptr, D3DLOCK_NO_DIRTY_UPDATE), D3D_OK);
    // Four pixels of 4 bytes make a row of 16, four rows a slice of 64, and four slices the 256
    // bytes filled below.
    EXPECT_EQ(locked.RowPitch, 16);
    EXPECT_EQ(locked.SlicePitch, 64);
    std::memset(locked.pBits, marker, 256);
    ASSERT_EQ(staging->UnlockBox(0), D3D_OK);
    // The order is left, top, right, bottom, front, back, with the last of each pair exclusive: 2
    // pixels wide, 1 high and 1 deep.
    D3DBOX box{1, 2, 3, 3, 1, 2};
    ASSERT_EQ(staging->LockBox(0, &locked, &box, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(staging->UnlockBox(0), D3D_OK);
    EXPECT_EQ(device->UpdateTexture(staging, dest), D3D_OK);
    d3d9::PixelStore& to = levelOf(dest, 0);
    EXPECT_EQ(std::count(to.bytes.begin(), to.bytes.end(), marker), 0);
    ASSERT_EQ(staging->LockBox(0, &locked, &box, 0), D3D_OK);
    // The box's first pixel: left 1, top 2, front 1.
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits), levelOf(staging, 0).at(1, 2, 1));
    ASSERT_EQ(staging->UnlockBox(0), D3D_OK);
    EXPECT_EQ(device->UpdateTexture(staging, dest), D3D_OK);
    // Counts bytes, not pixels: the box's two pixels of 4 bytes give 8.
    EXPECT_EQ(std::count(to.bytes.begin(), to.bytes.end(), marker), 2 * 1 * 1 * 4);
    EXPECT_EQ(*to.at(1, 2, 1), marker);
    EXPECT_EQ(*to.at(2, 2, 1), marker);
    // Slice 2 is where the box ends, so it must stay zero.
    EXPECT_EQ(*to.at(1, 2, 2), 0);
    // Zeroes the destination so that the last update would be seen if it copied the box again.
    std::fill(to.bytes.begin(), to.bytes.end(), 0);
    EXPECT_EQ(device->UpdateTexture(staging, dest), D3D_OK);
    EXPECT_EQ(std::count(to.bytes.begin(), to.bytes.end(), marker), 0);
    staging->Release();
    dest->Release();
}

// Goes through pairs that UpdateTexture must refuse, then shows with one valid pair that an open
// lock on the source is by itself a reason to refuse.
TEST_P(TextureRulesTest, RefusedUpdates) {
    IDirect3DTexture9* staging = texture(8, 8, D3DPOOL_SYSTEMMEM, D3DFMT_A8R8G8B8, 0);
    IDirect3DTexture9* small = texture(4, 4, D3DPOOL_SYSTEMMEM);
    IDirect3DTexture9* dest = texture(8, 8, D3DPOOL_DEFAULT);
    IDirect3DTexture9* odd = texture(8, 4, D3DPOOL_DEFAULT);
    IDirect3DTexture9* chain = texture(8, 8, D3DPOOL_DEFAULT, D3DFMT_A8R8G8B8, 0);
    IDirect3DTexture9* l8 = texture(8, 8, D3DPOOL_DEFAULT, D3DFMT_L8);
    IDirect3DVolumeTexture9* volume = nullptr;
    // One slice deep and otherwise 8 x 8 in the same format as the staging texture, so it is the
    // resource type that sets the two apart.
    ASSERT_EQ(device->CreateVolumeTexture(8, 8, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &volume), D3D_OK);
    struct Case {
        const char* name;
        IDirect3DBaseTexture9* source;
        IDirect3DBaseTexture9* dest;
    };
    const Case cases[] = {
        {"no source", nullptr, dest},
        {"no destination", staging, nullptr},
        {"source in video memory", dest, chain},
        {"destination in system memory", staging, small},
        {"formats differ", staging, l8},
        {"sizes do not match", staging, odd},
        {"destination with more levels", small, chain},
        {"types differ", staging, volume},
    };
    for (const Case& c : cases) EXPECT_EQ(device->UpdateTexture(c.source, c.dest), D3DERR_INVALIDCALL) << c.name;
    D3DLOCKED_RECT locked;
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(device->UpdateTexture(staging, chain), D3DERR_INVALIDCALL) << "a locked source";
    ASSERT_EQ(staging->UnlockRect(0), D3D_OK);
    // The same pair as in the refused call above, so the lock alone made the difference.
    EXPECT_EQ(device->UpdateTexture(staging, chain), D3D_OK);
    for (IUnknown* o : std::initializer_list<IUnknown*>{staging, small, dest, odd, chain, l8, volume}) o->Release();
}

TEST_P(TextureRulesTest, RefusedLocks) {
    IDirect3DTexture9* system = texture(8, 8, D3DPOOL_SYSTEMMEM);
    IDirect3DTexture9* video = texture(8, 8, D3DPOOL_DEFAULT);
    IDirect3DTexture9* target = texture(8, 8, D3DPOOL_DEFAULT, D3DFMT_X8R8G8B8, 1, D3DUSAGE_RENDERTARGET);
    IDirect3DSurface9* back = backBuffer();
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &volume), D3D_OK);
    D3DLOCKED_RECT locked;
    D3DLOCKED_BOX box;
    // On an 8 x 8 level, the first ends one column too far at 9, the second has left equal to
    // right, and the third starts at -1.
    const RECT outside{4, 4, 9, 8}, empty{4, 4, 4, 8}, negative{-1, 0, 2, 2};
    const D3DBOX deep{0, 0, 4, 4, 0, 5};
    struct Case {
        const char* call;
        std::function<HRESULT()> run;
    };
    // The calls run later, in the loop, and share the two result structures by reference. None may
    // succeed, as a lock left open would change the answers of the calls after it.
    const Case cases[] = {
        {"LockRect of a default-pool texture", [&] { return video->LockRect(0, &locked, nullptr, 0); }},
        {"LockRect of a render target", [&] { return target->LockRect(0, &locked, nullptr, 0); }},
        {"LockRect of a back buffer", [&] { return back->LockRect(&locked, nullptr, 0); }},
        {"LockRect past the level", [&] { return system->LockRect(0, &locked, &outside, 0); }},
        {"LockRect of an empty rectangle", [&] { return system->LockRect(0, &locked, &empty, 0); }},
        {"LockRect left of the level", [&] { return system->LockRect(0, &locked, &negative, 0); }},
        {"LockRect of level 1 of 1", [&] { return system->LockRect(1, &locked, nullptr, 0); }},
        {"LockRect with DISCARD", [&] { return system->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD); }},
        {"LockRect without a result", [&] { return system->LockRect(0, nullptr, nullptr, 0); }},
        {"UnlockRect without a lock", [&] { return system->UnlockRect(0); }},
        {"LockBox of a default-pool volume", [&] { return volume->LockBox(0, &box, nullptr, 0); }},
        {"LockBox deeper than the volume", [&] { return volume->LockBox(0, &box, &deep, 0); }},
        {"UnlockBox without a lock", [&] { return volume->UnlockBox(0); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), D3DERR_INVALIDCALL) << c.call;
    // A pointer that is not null beforehand, so that the null found afterwards must have been
    // written by the refused call.
    locked.pBits = reinterpret_cast<void*>(1);
    EXPECT_EQ(video->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(locked.pBits, nullptr) << "a refused lock answers no memory";
    ASSERT_EQ(system->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(system->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "a second lock";
    IDirect3DSurface9* level = levelSurface(system);
    // A level and its surface share one lock state: the surface cannot lock what the texture has
    // locked, and its UnlockRect ends the lock taken through the texture.
    EXPECT_EQ(level->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "the same level through its surface";
    EXPECT_EQ(level->UnlockRect(), D3D_OK);
    level->Release();
    for (IUnknown* o : std::initializer_list<IUnknown*>{system, video, target, back, volume}) o->Release();
}

// Checks each level's size, pitch and contents, then locks its last pixel to confirm where the
// returned pointer lands.
TEST_P(TextureRulesTest, NewResourcesAreZeroFilledWithAlignedRowsAndFullChains) {
    struct Case {
        D3DFORMAT format;
        UINT width, height, levels;
        // Width and height of each level in turn, so level n is at 2 * n and 2 * n + 1.
        std::vector<UINT> sides;
        // One entry per level; its length is also the expected level count.
        std::vector<INT> pitches;
    };
    // Asking for 0 levels gives the full chain. Sides halve rounding down and stop at 1, as in 5 x
    // 3, 2 x 1, 1 x 1; the 2-byte row of the middle level still takes a pitch of 4.
    const Case cases[] = {
        {D3DFMT_L8, 5, 3, 0, {5, 3, 2, 1, 1, 1}, {8, 4, 4}},
        {D3DFMT_A8R8G8B8, 16, 4, 0, {16, 4, 8, 2, 4, 1, 2, 1, 1, 1}, {64, 32, 16, 8, 4}},
        {D3DFMT_R5G6B5, 3, 2, 1, {3, 2}, {8}},
        {D3DFMT_A16B16G16R16, 3, 1, 2, {3, 1, 1, 1}, {24, 8}},
        {D3DFMT_X8R8G8B8, 7, 7, 2, {7, 7, 3, 3}, {28, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        IDirect3DTexture9* t = texture(c.width, c.height, D3DPOOL_SYSTEMMEM, c.format, c.levels);
        ASSERT_EQ(t->GetLevelCount(), c.pitches.size());
        for (UINT level = 0; level < t->GetLevelCount(); ++level) {
            IDirect3DSurface9* s = levelSurface(t, level);
            D3DSURFACE_DESC desc;
            ASSERT_EQ(s->GetDesc(&desc), D3D_OK);
            EXPECT_EQ(desc.Width, c.sides[2 * level]);
            EXPECT_EQ(desc.Height, c.sides[2 * level + 1]);
            EXPECT_EQ(desc.Format, c.format);
            EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
            EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
            D3DLOCKED_RECT whole, inner;
            ASSERT_EQ(s->LockRect(&whole, nullptr, D3DLOCK_READONLY), D3D_OK);
            EXPECT_EQ(whole.Pitch, c.pitches[level]);
            auto* bytes = static_cast<uint8_t*>(whole.pBits);
            // Pitch times height takes in the padding at the row ends, which must be zero as well.
            EXPECT_TRUE(std::all_of(bytes, bytes + whole.Pitch * desc.Height, [](uint8_t b) { return b == 0; }));
            ASSERT_EQ(s->UnlockRect(), D3D_OK);
            RECT last{static_cast<LONG>(desc.Width) - 1, static_cast<LONG>(desc.Height) - 1,
                      static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
            ASSERT_EQ(s->LockRect(&inner, &last, 0), D3D_OK);
            // The offset of the last pixel: for the 5 x 3 level with a pitch of 8 it is 2 * 8 + 4
            // * 1 = 20. The earlier pointer is used for its address only, its lock being closed.
            EXPECT_EQ(static_cast<uint8_t*>(inner.pBits) - bytes,
                      (desc.Height - 1) * whole.Pitch + (desc.Width - 1) * levelOf(t, level).bytesPerPixel);
            ASSERT_EQ(s->UnlockRect(), D3D_OK);
            s->Release();
        }
        t->Release();
    }
}

using PreloadTest = NullDeviceTest;

TEST_F(PreloadTest, PreloadReachesTheBackend) {
    IDirect3DTexture9* t = texture(4, 4, D3DPOOL_DEFAULT);
    t->PreLoad();
    ASSERT_EQ(log->preloads.size(), 1u);
    // The backend is told which texture by its serial, not by its interface pointer.
    EXPECT_EQ(log->preloads[0], d3d9Serial(t));
    t->Release();
}

} // namespace
} // namespace host::test
