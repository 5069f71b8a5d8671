#pragma once
// Fixed texts the foundation library chooses, together so that they are found and changed in
// one place.
#include <cstdint>
#include <string_view>

#include "foundation/containers/byte_set.h"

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

// Names that start with this open the embedded resource named by the rest (up to the first '.').
inline constexpr char16_t resourcePrefix[] = u"res:";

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
inline constexpr const char16_t* longMonthNames[12] = {u"January",   u"February", u"March",    u"April",
                                                       u"May",       u"June",     u"July",     u"August",
                                                       u"September", u"October",  u"November", u"December"};

// A settings file is saved under its name with this appended, then renamed over the old file.
inline constexpr char16_t settingsSaveSuffix[] = u".saving";

// The log: list separator, the words of booleans, the decorations, the date and time of its
// banners, the banner lines and the decorations they are written with, and the log file.
inline constexpr char16_t logListSeparator[] = u", ";
inline constexpr char16_t logTrue[] = u"true";
inline constexpr char16_t logFalse[] = u"false";
inline constexpr char16_t logThreadIdOpen[] = u"#";
inline constexpr char16_t logElapsedOpen[] = u"+";
inline constexpr char16_t logElapsedClose[] = u"ms ";
inline constexpr char16_t logDatePattern[] = u"yyyy-MM-dd";
inline constexpr char16_t logDateTimeSeparator[] = u" ";
inline constexpr uint32_t logTimeFields = 15;
inline constexpr bool logBannerThreadId = false;
inline constexpr bool logBannerElapsedTime = false;
inline constexpr char16_t logStartSeparator[] = u"================================================================";
inline constexpr char16_t logEndSeparator[] = u"----------------------------------------------------------------";
inline constexpr char16_t logProgramText[] = u"Program: ";
inline constexpr char16_t logStartedText[] = u"Started: ";
inline constexpr char16_t logEndedText[] = u"Ended: ";
inline constexpr char16_t logAfterText[] = u" after ";
inline constexpr char16_t logMillisecondsText[] = u" ms";
inline constexpr char16_t logFileExtension[] = u".log";
inline constexpr char logLineEnd[] = "\n";
inline constexpr char utf8ByteOrderMark[] = "\xEF\xBB\xBF";

// parseInt's message for a text that is no number; %1 is the text.
inline constexpr char16_t notAnInteger[] = u"'%1' is not a valid integer";

// The start of the single-instance mutex's name.
inline constexpr char16_t instanceMutexPrefix[] = u"zoetrope-instance-";

// What showException writes before the exception's message.
inline constexpr char exceptionReport[] = "Exception: ";
// LibraryError's own description: these around the class name.
inline constexpr char libraryErrorBefore[] = "Library error (";
inline constexpr char libraryErrorAfter[] = ")";

} // namespace zt::texts

// The settings text format:
//   [section]            a section header
//   name = value         a key (blanks around '=' are dropped)
//   define name:value    a keyword block, indented two spaces a level, up to its "end" line
//   end
//   ; anything else      kept as an unnamed line
namespace zt::texts::settings {

inline constexpr std::string_view beginKeyword = "define";
inline constexpr std::string_view endKeyword = "end";
inline constexpr ByteSet blankBytes{32, 9};
// A keyword followed directly by one of these is a plain word.
inline constexpr ByteSet identifierBytes = ByteSet::range('a', 'z') | ByteSet::range('A', 'Z') |
                                           ByteSet::range('0', '9') | ByteSet{'_'} | ByteSet::range(0x80, 0xFF);
inline constexpr char separatorByte = ' ';
inline constexpr char indentByte = ' ';
inline constexpr int indentPerLevel = 2;
inline constexpr std::string_view lineEnding = "\r\n";
// Stored for an end line outside any block; it reads back as a comment.
inline constexpr std::string_view strayEndText = "; end without define";
inline constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
inline constexpr std::string_view utf16LittleEndianMark = "\xFF\xFE";

} // namespace zt::texts::settings

// The leak report written at exit.
namespace zt::texts::leaks {

inline constexpr char fileName[] = "zoetrope-leaks.txt";
inline constexpr char header[] = "Objects still alive at exit\nclass: objects, bytes\n";
inline constexpr char lineMiddle[] = ": ";
inline constexpr char lineCountEnd[] = " objects, ";
inline constexpr char lineEnd[] = " bytes\n";
inline constexpr char overflow[] = "(more classes leaked than the report lists)\n";
// Logged with the report's path once it is written.
inline constexpr char16_t written[] = u"Leak report written to ";

} // namespace zt::texts::leaks
