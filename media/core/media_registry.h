#pragma once
// The media registry: the information of every medium the program opened, one slot per name
// and modification time, so that a file changed on disk counts as another medium. Safe to use
// from any thread.
#include <cstdint>
#include <optional>

#include "foundation/core/types.h"
#include "media/core/media_info.h"

namespace zt {

// The key of a medium: its name, a separator and its file's modification time (the zero time
// when there is no such file), as UTF-8.
AnsiString mediaRegistryKey(const String& name);
// A new key gets a slot with a copy of info; a known key keeps the info it was first given.
void registerMediaName(const AnsiString& key, const MediaInfo& info);
// The info of a key, nothing when it was never registered.
std::optional<MediaInfo> registeredMediaInfo(const AnsiString& key);

struct MediaRegistryUsage {
    int32_t count = 0;
    int32_t capacity = 0;
};
MediaRegistryUsage mediaRegistryUsage();

// The info of a medium that is not known: all zero.
const MediaInfo& defaultMediaInfo();

void startMediaRegistryModule();
void stopMediaRegistryModule();

} // namespace zt
