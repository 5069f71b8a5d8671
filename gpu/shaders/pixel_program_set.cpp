/*
 * Keeps the built-in pixel programs in slots by index, and a stack whose top decides the target's
 * pixel shader. Programs have to be created before they can be looked up and pushed. Each push
 * with a program needs a later push of null, which brings back the one beneath.
 */
#include "gpu/shaders/pixel_program_set.h"

#include "foundation/core/assert.h"
#include "gpu/context/render_context.h"
#include "gpu/shaders/pixel_programs.h"
#include "gpu/shaders/shader_cache.h"
#include "gpu/target/window_swap_chain.h"

namespace zt {

namespace {

// The order the programs are made in.
constexpr int32_t creationOrder[] = {0, 6, 8, 1, 2, 3, 13, 14, 15, 16, 12, 7, 9, 10, 5, 4};

} // namespace

PixelProgramSet::PixelProgramSet(RenderContext* context)
    : context_(context) {
    ZT_ASSERT(context, "pixel programs without context");
}

PixelProgramSet::~PixelProgramSet() {
    release();
}

void PixelProgramSet::createShaderPrograms() {
    // Index 11 is not in the order, so its slot stays null.
    for (const int32_t index : creationOrder) {
        Ref<ShaderProgram>& slot = programs_[static_cast<std::size_t>(index)];
        // Filled slots are skipped, so a repeated call only makes what is absent, for instance
        // everything after release.
        if (!slot)
            slot = ShaderProgram::create(context_, loadShaderCode(builtInShaderCode(index), pixelProgramName(index)),
                                         false);
    }
}

ShaderProgram* PixelProgramSet::program(int32_t index) const {
    ZT_ASSERT(index >= 0 && index < pixelProgramCount, "pixel program index out of range");
    return programs_[static_cast<std::size_t>(index)].get();
}

bool PixelProgramSet::pushShader(ShaderProgram* program) {
    // The stack holds its own reference to the program.
    if (program)
        stack_.push_back(Ref<ShaderProgram>::share(program));
    else if (!stack_.empty())
        stack_.pop_back();
    WindowSwapChain* target = context_->target();
    if (!target) return false;
    return target->setShader(stack_.empty() ? nullptr : stack_.back()->deviceShader());
}

void PixelProgramSet::release() {
    stack_.clear();
    for (Ref<ShaderProgram>& slot : programs_) slot.reset();
}

} // namespace zt
