#pragma once
// Quarter and half turns of a picture held in an ImageOperand, through hooks set at start.
#include "imaging/pictures/image.h"

namespace zt {

// A picture with the right to change or free it: an owning operand holds a reference of its own.
struct ImageOperand {
    Image* picture = nullptr;
    bool owns = false;

    ImageOperand() = default;
    ImageOperand(Image* image, bool owning)
        : picture(image)
        , owns(owning) {
        if (owns) RefCountedObject::addRef(picture);
    }
    ImageOperand(const ImageOperand&) = delete;
    ImageOperand& operator=(const ImageOperand&) = delete;
    ~ImageOperand() {
        if (owns) RefCountedObject::free(picture);
    }
};

// Frees the old picture when owned, stores the new one (owned: a reference of its own) and gives
// it the progress handler.
void replaceOperandPicture(ImageOperand& operand, Image* picture, bool owns, const ProgressHandler& progress);
// Replaces the picture by a conversion of it, owned.
void convertOperand(ImageOperand& operand, PixelFormat* format, const ImageClass* imageClass,
                    const ProgressHandler& progress);

// The context's handler serves the new pictures and conversions. A picture the operand does not own
// is never changed: it is converted (copied) first.
using RotateHook = void (*)(const ProgressHandler& context, ImageOperand& operand);
extern RotateHook rotateImageClockwise;
extern RotateHook rotateImageCounterClockwise;
extern RotateHook rotateImage180;

void rotateClockwise(const ProgressHandler& context, ImageOperand& operand);
void rotateCounterClockwise(const ProgressHandler& context, ImageOperand& operand);
void rotateHalfTurn(const ProgressHandler& context, ImageOperand& operand);

// Sets the picture hooks of this part and of the handles.
void startPictureOperationModule();
void stopPictureOperationModule();

} // namespace zt
