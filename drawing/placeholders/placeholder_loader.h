#pragma once
// Placeholder pictures for file types without a picture of their own: the loader keys on the
// name's extension alone (it never reads the file), keeps one source per extension alive while
// anyone holds it, and draws the built-in picture with the extension on it the first time the
// full-size level is asked for.
#include <cstdint>

#include "foundation/core/ref.h"
#include "imaging/loading/image_loader.h"
#include "imaging/loading/image_source.h"

namespace zt {

class PlaceholderImageSource : public DecodedImageSource {
public:
    int32_t slot() const { return slot_; }

protected:
    friend Ref<ImageSource> placeholderLoader(Stream* stream, const String& name, bool ownsStream,
                                              const SourceSetup& setup);
    PlaceholderImageSource(const String& name, const SourceSetup& setup);
    // Level 0 is the drawn picture, which the source keeps; the smaller levels are filtered.
    void decodeDirect(LevelResult& out, int32_t level) override;
    void teardown() override;

private:
    void render();

    int32_t slot_ = -1;
    Ref<ImageHandle> baseHandle_;
    Ref<Image> rendered_;
};

// An ImageLoader that always accepts: the source of the name's extension, shared while alive.
Ref<ImageSource> placeholderLoader(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup);

// Tests: called at the start of a source's teardown (its count already 0), before it takes the
// module's lock, on the thread that freed it; null for none.
using PlaceholderTeardownHook = void (*)(PlaceholderImageSource* source);
void setPlaceholderTeardownHook(PlaceholderTeardownHook hook);

// Module start and end: the state and the loader's registration in front of the GIF loaders;
// the built-in picture and the slots are let go at the end.
void startPlaceholderModule();
void stopPlaceholderModule();

} // namespace zt
