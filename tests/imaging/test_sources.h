#pragma once
// A decoded source over a picture given in advance, counting the decoder's calls.
#include <atomic>

#include "imaging/loading/image_source.h"

namespace zt::test {

class PictureSource : public DecodedImageSource {
public:
    PictureSource(Ref<Image> full, const SourceSetup& setup = {})
        : DecodedImageSource({u"picture", full->width(), full->height(), full->format()}, setup)
        , full_(std::move(full)) {}
    std::atomic<int> decodes{0};

protected:
    void decodeDirect(LevelResult& out, int32_t level) override {
        ++decodes;
        if (level == 0) out.borrow(full_.get(), 0);
    }
    void teardown() override {
        full_.reset();
        DecodedImageSource::teardown();
    }

private:
    Ref<Image> full_;
};

} // namespace zt::test
