#pragma once
// The icon locations of file extensions found so far, for the whole run: one lock around a table
// of entries chained in 4096 buckets by the case-insensitive hash of the key's UTF-8 bytes. It
// is never pruned; two threads that miss the same extension may both insert it, and lookups
// then find the newer entry.
#include <cstdint>
#include <optional>

#include "foundation/core/types.h"
#include "foundation/text/utf8_text.h"

namespace zt {

struct IconLocationCacheEntry {
    // The case-folded extension.
    Utf8Text key;
    String value;
    // The next entry of the same bucket, -1 at the end.
    int32_t next = -1;
};

// Keys compare without case.
std::optional<String> iconLocationCacheFind(const String& key);
void iconLocationCacheInsert(const String& key, const String& value);
// How many entries the table holds (an extension inserted twice counts twice).
int32_t iconLocationCacheCount();
// Forgets every entry.
void clearIconLocationCache();

void startIconLocationCache();
void stopIconLocationCache();

} // namespace zt
