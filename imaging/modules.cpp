#include "imaging/modules.h"

#include "imaging/bitmap.h"
#include "imaging/bmp_loader.h"
#include "imaging/color_management.h"
#include "imaging/color_profile.h"
#include "imaging/composite.h"
#include "imaging/container_loader.h"
#include "imaging/dib_section.h"
#include "imaging/gif_loader.h"
#include "imaging/image_loader.h"
#include "imaging/jpeg_loader.h"
#include "imaging/pixel_format.h"
#include "imaging/png_chunks.h"
#include "imaging/png_loader.h"
#include "imaging/resample.h"
#include "imaging/rotation.h"
#include "imaging/row_image.h"

namespace zt {

const ModuleList& imagingModules() {
    // Factory links chain in front of each other: the later a link starts, the earlier it is asked.
    static const ModuleList modules{
        {"pixel formats", startPixelFormatModule, stopPixelFormatModule},
        {"bitmaps", startBitmapModule, stopBitmapModule},
        {"row images", startRowImageModule, stopRowImageModule},
        {"dib images", startDibModule, stopDibModule},
        {"image loaders", nullptr, stopImageLoaderModule},
        {"picture operations", startPictureOperationModule, stopPictureOperationModule},
        // The registry asks its loaders in this order: the container first, then BMP.
        {"container loader", startContainerLoaderModule, nullptr},
        {"bmp loader", startBmpLoaderModule, nullptr},
        {"colour profiles", startColorProfileModule, stopColorProfileModule},
        {"colour engine", startColorEngineModule, stopColorEngineModule},
        {"png chunks", startPngChunkModule, stopPngChunkModule},
        {"jpeg loader", startJpegLoaderModule, nullptr},
        {"png loader", startPngLoaderModule, nullptr},
        {"gif loader", registerGifLoaders, nullptr},
        {"resampling", startResampleModule, stopResampleModule},
        {"compositing", nullptr, stopCompositeModule},
    };
    return modules;
}

} // namespace zt
