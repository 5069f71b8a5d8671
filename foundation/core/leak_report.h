#pragma once
// The leak report: at the end of the run, every object still on the live-object list, grouped by
// class, written to a file beside the log (or into the state folder).
#include <string>

namespace zt {

// When set, no leak report is made at exit.
extern bool leakReportDisabled;
// Where the leak report goes; the file logger points it beside the log file. Empty means the
// state folder.
extern std::string leakReportFolder;
// Name of the report file.
extern const char* const leakReportFileName;

// The report of the objects alive now, newest class first; empty when none is left.
std::string leakedObjectsText();
// Walks the live-object list and writes the report when anything is left; returns the text.
std::string reportLeakedObjects();
// Writes the report file into leakReportFolder; true only when everything succeeded.
bool writeLeakReportFile(const std::string& text);

// The object module reports the leaks when it stops, the last of all modules.
void startObjectModule();
void stopObjectModule();

} // namespace zt
