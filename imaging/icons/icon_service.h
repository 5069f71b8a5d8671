#pragma once
// The icon service answers where the icon of a file, file type, folder or standard kind is (an
// icon location: a path, a comma and the icon) and what picture a location gives at a size.
// iconService is a replaceable process-wide object whose base class answers with empty results;
// the platform layer installs one that answers from the registry, folder settings and the shell,
// together with the two things this code asks of it: how a location's path is expanded and
// resolved, and the screen's DPI.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

class IconService : public RefCountedObject {
public:
    // Kinds 1 to 4: the standard icons of message boxes (error, question, warning, information).
    virtual String standardIconLocation(int32_t kind);
    // By default the location of a file of that name (fileIconLocation).
    virtual String fileTypeIconLocation(const String& extension);
    // By default folderIconAndName without the name.
    virtual bool folderIconLocation(const String& folder, String& location);
    virtual bool folderIconAndName(const String& folder, String& location, String& displayName);
    virtual String fileIconLocation(const String& path);
    virtual Ref<ImageHandle> iconPicture(const String& location, int32_t width, int32_t height);
};

// The installed service, a plain IconService made on first use when none is installed.
IconService* iconService();
// Frees the installed service and takes over the caller's reference on this one (null: the
// next use makes a plain one).
void setIconService(IconService* service);
// The module's end: installs null.
void releaseIconService();

// A picture and the size it is to be shown at.
struct IconRef {
    Ref<ImageHandle> picture;
    int32_t width = 0;
    int32_t height = 0;
};

// The service's picture for the location; sizes of 0 or less are defaultIconSize at the screen's
// DPI (a missing height is the width). With resample a picture of another size is scaled to the
// asked one, in straight 32-bit colour. Null for an empty location or when nothing comes.
Ref<ImageHandle> loadIcon(const String& location, bool resample, int32_t width, int32_t height);
// loadIcon without resampling, with the asked size, or the picture's own where none was asked;
// an empty size without a picture.
IconRef makeIconRef(const String& location, int32_t width, int32_t height);
// The picture copied into a bitmap of the format and scaled into a new one of the size; the
// handle given is freed. Null when the picture cannot be converted or scaled.
Ref<ImageHandle> resampledIcon(Ref<ImageHandle> picture, int32_t width, int32_t height, PixelFormat* format,
                               const String& name);

// What the platform layer installs: the path of a location with its macros expanded and
// resolved, and the screen's horizontal DPI. Without it paths are taken as they come and the
// screen counts as baseIconDpi.
using IconPathResolver = String (*)(const String& path);
using IconScreenDpi = int32_t (*)();
extern IconPathResolver iconPathResolver;
extern IconScreenDpi iconScreenDpi;
String unresolvedIconPath(const String& path);
int32_t baseIconScreenDpi();

} // namespace zt
