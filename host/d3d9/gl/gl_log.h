#pragma once
// One line of the GL backend's report to the debugger output.
#include <string>

namespace host::d3d9 {

void logGl(const std::string& line);

} // namespace host::d3d9
