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

// Threads: what the log says when a thread cannot be stopped or paused from outside, or fails.
inline constexpr char16_t threadLeftRunning[] = u"Thread did not stop when asked and is left running: ";
inline constexpr char16_t threadWaitingForStop[] = u"Waiting without limit for the thread to stop: ";
inline constexpr char16_t threadCannotSuspend[] = u"Threads cannot be suspended here; thread left running: ";
inline constexpr char16_t threadFailed[] = u"Thread ended by an exception: ";
inline constexpr char16_t threadFailedUnknown[] = u"(not an exception object)";

} // namespace zt::texts
