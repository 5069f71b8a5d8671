#pragma once
// The process's texture keys: every distinct (kind, width, height, mipmapped) combination gets a
// number in the order it is first asked for. Staging pools keep one chain of spare textures per
// number. Keys are never removed.
#include <cstdint>

namespace zt {

// The bucket a combination's key is chained in.
uint32_t textureKeyBucket(uint8_t kind, int32_t width, int32_t height, bool mipmapped);
// The combination's number from 0, registered when new.
int32_t textureKeyNumber(uint8_t kind, int32_t width, int32_t height, bool mipmapped);
// How many keys are registered, and how many fit before the entries grow.
int32_t textureKeyCount();
int32_t textureKeyCapacity();

void startTextureKeyRegistry();
void stopTextureKeyRegistry();

} // namespace zt
