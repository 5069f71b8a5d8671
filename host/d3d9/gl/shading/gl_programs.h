#pragma once
// Compiling and linking a device's programs: the two vertex stages (lighting off and on) are made
// once, combiner programs once per set of stages, pixel-shader programs once per shader and
// vertex stage. Every compiler or linker message goes to the debugger output.
#include <map>
#include <string>
#include <vector>

#include "host/d3d9/gl/gl_objects.h"
#include "host/d3d9/gl/shading/fixed_function.h"

namespace host::d3d9 {

// A compiled shader, or 0 after logging the compiler's message under the given title.
GLuint compileShader(GLenum type, const std::string& source, const char* title);
// A linked program with its samplers set to units 0..7 and its uniforms found; name 0 after
// logging the linker's message.
GlProgram linkProgram(GLuint vertexStage, GLuint fragmentStage, const char* title);

class GlPrograms {
public:
    // 0 when the stage does not compile.
    GLuint vertexStage(bool lighting);
    // Null when the program cannot be made.
    const GlProgram* combiner(const std::vector<CombinerStage>& stages, bool lighting);
    // The program of a pixel shader with a vertex stage; null when it cannot be made.
    const GlProgram* pixelShader(GlPixelShader& shader, bool lighting);
    // Deletes every program and stage; on the device's thread with its context current.
    void release();

private:
    GLuint vertexStages_[2] = {0, 0};
    std::map<std::string, GlProgram> combiners_;
};

} // namespace host::d3d9
