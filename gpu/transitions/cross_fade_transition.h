#pragma once
// CrossFadeTransition: the new picture fades in uniformly over the old one. It is also the effect
// of any kind the factory does not know.
#include "gpu/transitions/transition.h"

namespace zt {

class CrossFadeTransition : public Transition {
public:
    CrossFadeTransition() { isCrossFade = true; }

    // The placement rectangle as two triangles at level 255 x fraction on the polygon layer.
    void render(GridMesh& mesh) override;
};

} // namespace zt
