#include "host/winsys/video_drivers.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/winsys/driver.h"
#include "host/winsys/libraries.h"
#include "host/winsys/sdl/sdl_driver.h"
#include "host/winsys/winsys_constants.h"

namespace host {

bool startVideoDriver(const char* fallbackName, std::string& error) {
    const char* named = std::getenv(videoDriverVariable);
    const char* name = named && *named ? named : fallbackName;
    if (std::strcmp(name, nullVideoDriverName) == 0) {
        setDriver(std::make_unique<NullDriver>());
        setLibraryHidden(sessionNotificationLibrary, false);
        return true;
    }
    if (std::strcmp(name, sdlVideoDriverName) == 0) {
        std::string reason;
        std::unique_ptr<sdl::SdlDriver> driver = sdl::SdlDriver::start(reason);
        if (!driver) {
            error = std::string(noDisplayText) + ": " + reason;
            return false;
        }
        setDriver(std::move(driver));
        // SDL passes on no notice of the session's lock: without the library the program takes
        // the session as never locked, as on a system without the service. The null driver
        // delivers the notices tests post (system_services.h), so it shows the library again.
        setLibraryHidden(sessionNotificationLibrary, true);
        return true;
    }
    error = std::string(unknownVideoDriverText) + " '" + name + "'";
    return false;
}

} // namespace host
