#pragma once
// Pixel and vertex shaders: their code, which the backend translated when they were made.
#include "host/d3d9/backend.h"
#include "host/d3d9/front/child.h"

namespace host::d3d9 {

class Shader : public Child {
public:
    Shader(std::shared_ptr<Device> device, const void* code, UINT size, bool vertex);
    std::string describe() const override;
    ShaderStore& store() { return store_; }

private:
    ShaderStore store_;
};

class PixelShader : public Counted<IDirect3DPixelShader9, Shader> {
public:
    using Counted::Counted;
};

class VertexShader : public Counted<IDirect3DVertexShader9, Shader> {
public:
    using Counted::Counted;
};

} // namespace host::d3d9
