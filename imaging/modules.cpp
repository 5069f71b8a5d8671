#include "imaging/modules.h"

#include "imaging/bmp/bmp_loader.h"
#include "imaging/color/color_management.h"
#include "imaging/color/color_profile.h"
#include "imaging/container/container_loader.h"
#include "imaging/gif/gif_loader.h"
#include "imaging/icons/icon_locations.h"
#include "imaging/icons/icon_service.h"
#include "imaging/jpeg/jpeg_loader.h"
#include "imaging/loading/image_loader.h"
#include "imaging/operations/composite.h"
#include "imaging/operations/resample.h"
#include "imaging/operations/rotation.h"
#include "imaging/pictures/bitmap.h"
#include "imaging/pictures/dib_section.h"
#include "imaging/pictures/pixel_format.h"
#include "imaging/pictures/row_image.h"
#include "imaging/png/png_chunks.h"
#include "imaging/png/png_loader.h"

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
        // Icons load through the loaders above; the service installed later is freed first.
        {"icon locations", startIconLocationModule, stopIconLocationModule},
        {"icon service", nullptr, releaseIconService},
    };
    return modules;
}

} // namespace zt
