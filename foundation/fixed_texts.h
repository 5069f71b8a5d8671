#pragma once
// Fixed texts the foundation library chooses, together so that they are found and changed in
// one place.

namespace zt::texts {

// forceDeleteFile's message: the error code, this text, then the file name.
inline constexpr char forceDeleteFailed[] = ": cannot delete the file ";
// The search pattern, after a separator, that lists every entry of a folder.
inline constexpr char16_t allEntriesPattern[] = u"*";

// Decompressing streams: the message of a zlib code outside zlib's own table, and of the
// operations such a stream does not support.
inline constexpr char zlibUnknownError[] = "unknown zlib error";
inline constexpr char zlibStreamReadOnly[] = "a decompressing stream cannot be written or resized";
inline constexpr char zlibSeekUnsupported[] = "a decompressing stream seeks only forwards or back to its start";

} // namespace zt::texts
