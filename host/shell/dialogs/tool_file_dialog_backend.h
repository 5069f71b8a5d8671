#pragma once
// The desktop's dialog tools as the file dialog backend: zenity, else kdialog, found on PATH and
// run with an argument vector (never through a shell); the chosen paths come back one a line on
// standard output, and exit status 1 is a cancel. Every path handed over is absolute (zenity's as
// "--filename=/..."), so that none reads as an option. Without either tool a message box names
// the packages, one line goes to the debug output, and the dialog fails.
#include <string>
#include <vector>

#include "host/shell/dialogs/file_dialog_backend.h"

namespace host {

enum class DialogTool { none, zenity, kdialog };

// The first of zenity and kdialog that is an executable file in a folder of $PATH, with its path.
DialogTool findDialogTool(std::string& path);

// The arguments after the program's name, in UTF-8.
std::vector<std::string> zenityArguments(const FileDialogRequest& request);
std::vector<std::string> kdialogArguments(const FileDialogRequest& request);

// What the tool's exit status and output mean. An answer that is not one path a line (a name
// holding a newline among them) is refused: the dialog fails.
FileDialogAnswer toolAnswer(const FileDialogRequest& request, int exitStatus, const std::string& output);

class ToolFileDialogBackend : public FileDialogBackend {
public:
    FileDialogAnswer run(const FileDialogRequest& request, FileDialogSession& session) override;
};

} // namespace host
