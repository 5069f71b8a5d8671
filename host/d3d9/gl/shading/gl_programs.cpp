/*
 * Turns shader source into linked GL programs and caches them. A request first looks in its cache;
 * on a miss it takes the shared vertex stage for the lighting mode, links it with a fragment stage
 * and stores the result only on success. Failures travel as the name 0 through compiling and
 * linking and come out as null from combiner and pixelShader. All of it needs the device's context
 * current on the calling thread.
 */
#include "host/d3d9/gl/shading/gl_programs.h"

#include "host/d3d9/d3d9_constants.h"
#include "host/d3d9/gl/gl_log.h"

namespace host::d3d9 {

namespace {

std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating zero in the length and reports 0 for no log. At least one byte is
    // allocated, so an absent log still ends as an empty string once cut at the first zero.
    std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return text;
}

} // namespace

GLuint compileShader(GLenum type, const std::string& source, const char* title) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;
    logGl(std::string(title) + glCompileFailedReport + infoLog(shader, false));
    glDeleteShader(shader);
    return 0;
}

GlProgram linkProgram(GLuint vertexStage, GLuint fragmentStage, const char* title) {
    GlProgram p;
    // A stage that failed to compile has been logged already, so nothing more is reported here.
    if (!vertexStage || !fragmentStage) return p;
    p.name = glCreateProgram();
    glAttachShader(p.name, vertexStage);
    glAttachShader(p.name, fragmentStage);
    glLinkProgram(p.name);
    // The linked program keeps its own executable. Detaching lets a fragment shader deleted later
    // go at once, and leaves the vertex stage free for other programs.
    glDetachShader(p.name, vertexStage);
    glDetachShader(p.name, fragmentStage);
    GLint linked = GL_FALSE;
    glGetProgramiv(p.name, GL_LINK_STATUS, &linked);
    if (!linked) {
        logGl(std::string(title) + glLinkFailedReport + infoLog(p.name, true));
        glDeleteProgram(p.name);
        return {};
    }
    // glUniform1i writes to the program in use, so this has to come before the loop. The new
    // program stays in use on return.
    glUseProgram(p.name);
    for (int i = 0; i < static_cast<int>(textureStages); ++i) {
        const std::string n = std::to_string(i);
        for (const std::string& sampler : {"s" + n, "v" + n})
            if (GLint at = glGetUniformLocation(p.name, sampler.c_str()); at >= 0) glUniform1i(at, i);
        // A uniform the shader doesn't use has location -1, which glUniform calls silently ignore,
        // so it is stored as it is.
        p.constants[static_cast<std::size_t>(i)] = glGetUniformLocation(p.name, ("c" + n).c_str());
    }
    p.transform = glGetUniformLocation(p.name, "transform");
    p.flatShading = glGetUniformLocation(p.name, "flatShading");
    return p;
}

GLuint GlPrograms::vertexStage(bool lighting) {
    // The reference writes the new name straight into the cache. After a failed compile the slot
    // stays 0 and the next call tries again.
    GLuint& stage = vertexStages_[lighting ? 1 : 0];
    if (!stage) stage = compileShader(GL_VERTEX_SHADER, vertexStageSource(lighting), glVertexStageTitle);
    return stage;
}

const GlProgram* GlPrograms::combiner(const std::vector<CombinerStage>& stages, bool lighting) {
    // The stages' part is empty or ends in a comma, so the suffix can't run into a number: no
    // stages give "" unlit and "lit" lit.
    const std::string key = combinerKey(stages) + (lighting ? "lit" : "");
    if (auto it = combiners_.find(key); it != combiners_.end()) return &it->second;
    GLuint fragment = compileShader(GL_FRAGMENT_SHADER, combinerSource(stages), glCombinerTitle);
    GlProgram program = linkProgram(vertexStage(lighting), fragment, glCombinerTitle);
    if (fragment) glDeleteShader(fragment);
    if (!program.name) return nullptr;
    // Map nodes don't move when others are inserted, so the pointer holds until release() clears
    // the map.
    return &combiners_.emplace(key, program).first->second;
}

const GlProgram* GlPrograms::pixelShader(GlPixelShader& shader, bool lighting) {
    // The program is kept in the shader object, one per lighting mode, and not in combiners_, so
    // release() doesn't reach it.
    GlProgram& program = shader.programs[lighting ? 1 : 0];
    if (!program.name) program = linkProgram(vertexStage(lighting), shader.shader, glPixelShaderTitle);
    return program.name ? &program : nullptr;
}

void GlPrograms::release() {
    for (auto& [key, program] : combiners_) glDeleteProgram(program.name);
    combiners_.clear();
    for (GLuint& stage : vertexStages_) {
        if (stage) glDeleteShader(stage);
        // Zeroing the slot makes vertexStage compile afresh if it is called again.
        stage = 0;
    }
}

} // namespace host::d3d9
