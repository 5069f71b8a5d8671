/*
 * Turns a line into wide characters and hands it to OutputDebugStringW.
 */
#include "host/d3d9/gl/gl_log.h"

#include "host/kernel/debug_output.h"
#include "host/kernel/file_names.h"

namespace host::d3d9 {

void logGl(const std::string& line) {
    OutputDebugStringW(wideName(line).c_str());
}

} // namespace host::d3d9
