#pragma once
// ProgramScope: a scene view's pixel program pushed for a scope and popped at its end. A program
// not made yet (or an index without one) is neither pushed nor popped, since popping for it
// would take off the caller's program.
#include <cstdint>

#include "gpu/scene/scene_view.h"

namespace zt {

class ProgramScope {
public:
    ProgramScope(SceneView* view, int32_t index)
        : view_(view)
        , program_(view->program(index)) {
        if (program_) view_->pushShader(program_);
    }
    ~ProgramScope() {
        if (program_) view_->pushShader(nullptr);
    }
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

private:
    SceneView* view_;
    ShaderProgram* program_;
};

} // namespace zt
