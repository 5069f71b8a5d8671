#pragma once
// The DIB sections rendered text is drawn into, counted while they live, so that text rendering
// can keep the number of GDI sections it holds bounded.
#include <cstdint>

#include "imaging/pictures/dib_section.h"

namespace zt {

class TextDib : public DibSection {
public:
    static Ref<TextDib> create();

protected:
    ~TextDib() override;

private:
    TextDib();
};

// Sections alive now; text is rendered on the main thread.
int32_t textDibCount();

} // namespace zt
