/*
 * Builds the path from the environment on each call, treating an empty variable as unset; it
 * creates no folder.
 */
#include "foundation/files/state_folder.h"

#include <cstdlib>

namespace zt {

std::string stateFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) return std::string(state) + "/zoetrope";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/state/zoetrope";
    return ".";
}

} // namespace zt
