#pragma once
// The shader cache of development builds: with shaderCompileHook installed, a program whose
// override source exists is compiled from it, unless the source's stamp (size and last-write
// time) equals the one stored for that name, which means the built-in code came from it. The
// stamps live in two settings documents from the first override to the module's end: the one
// read from the cache file, and its copy that receives the new stamps and is saved.
#include "foundation/core/types.h"

namespace zt {

// The code to use for the program called name: the override's compiled output, or builtIn.
Bytes loadShaderCode(const Bytes& builtIn, const String& name);
// Writes the stamps to the cache file and frees both documents; nothing before the first override.
void saveShaderCache();

} // namespace zt
