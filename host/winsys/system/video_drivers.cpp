#include "host/winsys/video_drivers.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/winsys/driver.h"
#include "host/winsys/sdl/sdl_driver.h"
#include "host/winsys/winsys_constants.h"

namespace host {

bool startVideoDriver(const char* fallbackName, std::string& error) {
    const char* named = std::getenv(videoDriverVariable);
    const char* name = named && *named ? named : fallbackName;
    if (std::strcmp(name, nullVideoDriverName) == 0) {
        setDriver(std::make_unique<NullDriver>());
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
        return true;
    }
    error = std::string(unknownVideoDriverText) + " '" + name + "'";
    return false;
}

} // namespace host
