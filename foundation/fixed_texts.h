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

// Window streams.
inline constexpr char windowOutsideSource[] = "the window does not fit in its source stream";
inline constexpr char windowSeekOutside[] = "a seek outside the window";
inline constexpr char windowFixedSize[] = "a window stream keeps the size it was made with";

// Threads: what the log says when a thread cannot be stopped or paused from outside, or fails.
inline constexpr char16_t threadLeftRunning[] = u"Thread did not stop when asked and is left running: ";
inline constexpr char16_t threadWaitingForStop[] = u"Waiting without limit for the thread to stop: ";
inline constexpr char16_t threadCannotSuspend[] = u"Threads cannot be suspended here; thread left running: ";
inline constexpr char16_t threadFailed[] = u"Thread ended by an exception: ";
inline constexpr char16_t threadFailedUnknown[] = u"(not an exception object)";
// In front of the class name in a worker object's thread name.
inline constexpr char16_t workerThreadPrefix[] = u"Worker ";

// Dates and times: the default date pattern, the separators of time fields and between a date
// and its time, the pad of time fields, and the suffix of genitive month names ending in U+0442.
inline constexpr char16_t defaultDatePattern[] = u"dd.MM.yyyy";
inline constexpr char16_t timeFieldSeparator = u':';
inline constexpr char16_t millisecondSeparator = u'.';
inline constexpr char16_t timeFieldPad = u'0';
inline constexpr char16_t dateTimeSeparator[] = u" ";
inline constexpr char16_t genitiveSuffix[] = u"\u0430";
inline constexpr const char16_t* shortDayNames[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
inline constexpr const char16_t* longDayNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                    u"Thursday", u"Friday", u"Saturday"};
inline constexpr const char16_t* shortMonthNames[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                        u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
inline constexpr const char16_t* longMonthNames[12] = {u"January", u"February", u"March",     u"April",
                                                       u"May",     u"June",     u"July",      u"August",
                                                       u"September", u"October", u"November", u"December"};

} // namespace zt::texts
