#pragma once
// ImageSource: a decoded picture that hands out its full-size picture and smaller size levels in
// any pixel format and picture class, each made once and cached. DecodedImageSource is the base
// of the loaders' sources: levels its decoder cannot make are filtered down from the level above.
#include <cstdint>
#include <vector>

#include "foundation/containers/object_list.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/threads/sync.h"
#include "imaging/pictures/image.h"
#include "imaging/pictures/row_image.h"

namespace zt {

struct ImageInfo {
    String name;
    int32_t width = 0;
    int32_t height = 0;
    PixelFormat* format = nullptr;
};

// What a decoded level hands to the level cache.
struct LevelResult {
    Image* picture = nullptr;
    // The cache frees the picture with the source; otherwise it belongs to somebody else.
    bool cacheOwns = false;
    int32_t level = 0;

    // The cache takes over the reference.
    void own(Ref<Image> image, int32_t n) {
        picture = image.detach();
        cacheOwns = true;
        level = n;
    }
    void borrow(Image* image, int32_t n) {
        picture = image;
        cacheOwns = false;
        level = n;
    }
};

class ImageSource;

// Called after every level a decoder delivers directly.
using LevelHook = void (*)(ImageSource* source, LevelResult& result);

// When function is set, a new decoded source calls it once with its info and keeps the level
// hook it answers.
struct SourceSetup {
    LevelHook (*function)(void* context, const ImageInfo& info) = nullptr;
    void* context = nullptr;
};

class ImageSource : public RefCountedObject {
public:
    const ImageInfo& info() const { return info_; }
    const ProgressHandler& progress() const { return progress_; }
    void setProgress(const ProgressHandler& progress) { progress_ = progress; }

    // Level n (0 = full size; each level halves the one above, rounding up) in format (null: the
    // level's own) and of imageClass or a class derived from it (null: any). The picture belongs to
    // the cache and lives as long as the source. Safe to call from several threads: a level is made
    // at most once.
    Image* level(int32_t n, PixelFormat* format, const ImageClass* imageClass);

    // The attachments: objects that live as long as the picture. lockAttachments enters the
    // attachment lock (leave it with unlockAttachments) and returns the list, created when asked,
    // else null while there is none.
    ObjectList* lockAttachments(bool create);
    void unlockAttachments();
    // Adds a reference of its own to the object.
    void attach(RefCountedObject* object);
    template <typename T> T* findAttachment() {
        CriticalSectionGuard guard(*attachmentLock_);
        int32_t index = 0;
        return attachments_ && attachments_->findInstanceOf<T>(index) ? dynamic_cast<T*>(attachments_->get(index))
                                                                      : nullptr;
    }

    // The colour profile the file carried, if any (a ColorProfile, held with one reference).
    template <typename Profile> Profile* colorProfile() const { return static_cast<Profile*>(colorProfile_.get()); }
    template <typename Profile> void setColorProfile(Profile* profile) {
        colorProfile_ = Ref<RefCountedObject>::share(profile);
    }
    bool hasColorProfile() const { return static_cast<bool>(colorProfile_); }

    // Any object freed with the source (a subclass's decoder state).
    void setOwnedObject(Ref<RefCountedObject> object) { ownedObject_ = std::move(object); }
    RefCountedObject* ownedObject() const { return ownedObject_.get(); }

protected:
    explicit ImageSource(ImageInfo info)
        : info_(std::move(info)) {}
    void setInfo(ImageInfo info) { info_ = std::move(info); }

    // Makes level n; format and imageClass are what the caller wants and may be ignored.
    virtual void decodeLevel(LevelResult& out, int32_t level, PixelFormat* format, const ImageClass* imageClass) = 0;
    // The picture when it fits the request, else null.
    virtual Image* pickCached(Image* picture, PixelFormat* format, const ImageClass* imageClass);
    void teardown() override;

private:
    struct Level {
        // The decoded picture first, then conversions of it.
        std::vector<Image*> pictures;
        // 1 when the first picture does not belong to the cache.
        std::size_t firstOwned = 0;
    };

    Ref<CriticalSection> attachmentLock_ = Ref<CriticalSection>::adopt(new CriticalSection);
    // Held through decoding and conversion; nested requests for the level above re-enter it.
    Ref<CriticalSection> levelLock_ = Ref<CriticalSection>::adopt(new CriticalSection);
    std::vector<Level> levels_;
    Ref<ObjectList> attachments_;
    ImageInfo info_;
    Ref<RefCountedObject> ownedObject_;
    Ref<RefCountedObject> colorProfile_;
    ProgressHandler progress_;
};

class DecodedImageSource : public ImageSource {
protected:
    DecodedImageSource(ImageInfo info, const SourceSetup& setup);

    // The decoder: a picture for the levels it can make itself (at least level 0), none for others.
    virtual void decodeDirect(LevelResult& out, int32_t level) = 0;

    void decodeLevel(LevelResult& out, int32_t level, PixelFormat* format, const ImageClass* imageClass) override;
    // A cached WrappedImage also answers a request for a Bitmap with its bitmap.
    Image* pickCached(Image* picture, PixelFormat* format, const ImageClass* imageClass) override;

private:
    LevelHook levelHook_ = nullptr;
};

// The deepest level whose sides are both strictly greater than the wanted ones; 0 when even the
// full size is not.
int32_t levelForSize(ImageSize fullSize, int32_t wantedWidth, int32_t wantedHeight);

// One level down: each pixel the 1 2 1 / 2 4 2 / 1 2 1 weighted sum of the 3 x 3 source pixels
// around (2x, 2y), edges clamped, divided by 16. Both pictures of 3 or 4 bytes per pixel.
void downsampleLevel(RowImage* dst, RowImage* src);

} // namespace zt
