#pragma once
// Fixed texts the foundation library chooses, together so that they are found and changed in
// one place.

namespace zt::texts {

// forceDeleteFile's message: the error code, this text, then the file name.
inline constexpr char forceDeleteFailed[] = ": cannot delete the file ";
// The search pattern, after a separator, that lists every entry of a folder.
inline constexpr char16_t allEntriesPattern[] = u"*";

} // namespace zt::texts
