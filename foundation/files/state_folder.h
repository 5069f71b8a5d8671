#pragma once
// The program's folder for files it keeps between runs (the default log, the leak report).
#include <string>

namespace zt {

// $XDG_STATE_HOME/zoetrope, else ~/.local/state/zoetrope, else the working folder.
std::string stateFolder();

} // namespace zt
