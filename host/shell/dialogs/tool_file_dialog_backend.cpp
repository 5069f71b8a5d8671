/*
 * Shows a file dialog by running a desktop tool as a child process. run finds the tool, builds its
 * arguments from the request, spawns it with its standard output on a pipe and reads that pipe
 * while pumping the session's messages; toolAnswer then turns the exit status and the text into an
 * answer. Both argument builders share startPath, orderedFilters, description and patterns, which
 * translate Windows-style paths and filters. Returns without an explicit outcome hand back a
 * default answer, which stands for failure.
 */
#include "host/shell/dialogs/tool_file_dialog_backend.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/kernel/debug_output.h"
#include "host/kernel/file_names.h"
#include "host/kernel/file_system.h"
#include "host/shell/dialogs/dialog_constants.h"
#include "host/winsys/windows.h"

extern char** environ;

namespace host {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to a program counts; a folder does not, though it too may have
    // the execute bit.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string onPath(const char* program) {
    const char* variable = std::getenv("PATH");
    const std::string folders = variable ? variable : "";
    std::size_t start = 0;
    // start passes size() only after the last entry: for "/bin:/usr/bin" (13 characters) it goes
    // 0, 5, 14.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry is the current folder, which is no place to take a program from.
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + program;
            if (isExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::u16string withSlashes(std::u16string path) {
    for (char16_t& c : path)
        if (c == u'\\') c = u'/';
    return path;
}

std::u16string currentFolder() {
    // Asked without a buffer, the call answers with the size including the terminator; the second
    // call returns the length without it, so "/a" takes 3 units and is cut to 2.
    const uint32_t size = GetCurrentDirectoryW(0, nullptr);
    std::u16string folder(size, u'\0');
    folder.resize(GetCurrentDirectoryW(size, folder.data()));
    return withSlashes(folder);
}

std::u16string absolute(const std::u16string& path, const std::u16string& base) {
    const std::u16string p = withSlashes(path);
    // base matters only for relative paths and has to be absolute itself; an empty one means the
    // current folder.
    if (!p.empty() && p.front() == u'/') return p;
    std::u16string folder = base.empty() ? currentFolder() : base;
    if (folder.empty() || folder.back() != u'/') folder += u'/';
    return folder + p;
}

// Where the tool starts: the file name inside the initial folder, or the folder with a trailing
// separator so that the tool opens it.
std::string startPath(const FileDialogRequest& request) {
    const std::u16string folder = absolute(request.initialFolder, {});
    // In the folder "/a" the name "b.txt" gives "/a/b.txt", while an absolute name replaces the
    // folder. Without a name the result is "/a/".
    std::u16string path = absolute(request.fileName, folder);
    if (request.fileName.empty() || request.kind == FileDialogKind::folder) {
        path = folder;
        if (path.back() != u'/') path += u'/';
    }
    return nativeName(path);
}

// The filters, the chosen one first: neither tool is told which one to start with.
std::vector<FileDialogFilter> orderedFilters(const FileDialogRequest& request) {
    std::vector<FileDialogFilter> filters = request.filters;
    const int32_t chosen = request.filterIndex - 1;
    // filterIndex is 1-based: 3 with the filters A, B, C gives C, A, B. The first needs no move,
    // and an index outside the list leaves the order as it is.
    if (chosen > 0 && chosen < static_cast<int32_t>(filters.size())) {
        FileDialogFilter first = filters[chosen];
        filters.erase(filters.begin() + chosen);
        filters.insert(filters.begin(), first);
    }
    return filters;
}

// zenity separates a type's name from its patterns with '|'.
std::string description(const FileDialogFilter& filter) {
    std::string text = nativeName(filter.description);
    std::erase(text, '|');
    return text;
}

// Windows' "*.a;*.b" as the tools' "*.a *.b".
std::string patterns(const FileDialogFilter& filter) {
    std::string out;
    std::string all = nativeName(filter.patterns);
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string one = all.substr(start, end - start);
        const std::size_t first = one.find_first_not_of(' ');
        const std::size_t last = one.find_last_not_of(' ');
        // Empty and blank pieces are dropped: "*.a; *.b;" gives "*.a *.b".
        if (first != std::string::npos) {
            if (!out.empty()) out += ' ';
            out += one.substr(first, last - first + 1);
        }
        start = end + 1;
    }
    return out.empty() ? dialogToolTexts.anyFile : out;
}

} // namespace

// path is overwritten in either case and ends up empty when neither tool is found.
DialogTool findDialogTool(std::string& path) {
    path = onPath(dialogToolTexts.zenity);
    if (!path.empty()) return DialogTool::zenity;
    path = onPath(dialogToolTexts.kdialog);
    return path.empty() ? DialogTool::none : DialogTool::kdialog;
}

std::vector<std::string> zenityArguments(const FileDialogRequest& request) {
    std::vector<std::string> args{"--file-selection"};
    if (!request.title.empty()) args.push_back("--title=" + nativeName(request.title));
    switch (request.kind) {
    case FileDialogKind::openSeveral:
        args.push_back("--multiple");
        // toolAnswer splits the output at newlines, so the separator has to be one.
        args.push_back("--separator=\n");
        break;
    case FileDialogKind::save:
        args.push_back("--save");
        if (request.overwritePrompt) args.push_back("--confirm-overwrite");
        break;
    case FileDialogKind::folder:
        args.push_back("--directory");
        break;
    case FileDialogKind::openOne:
        break;
    }
    args.push_back("--filename=" + startPath(request));
    if (request.kind != FileDialogKind::folder)
        for (const FileDialogFilter& filter : orderedFilters(request))
            args.push_back("--file-filter=" + description(filter) + " | " + patterns(filter));
    return args;
}

std::vector<std::string> kdialogArguments(const FileDialogRequest& request) {
    std::vector<std::string> args;
    if (!request.title.empty()) args.push_back("--title=" + nativeName(request.title));
    if (request.kind == FileDialogKind::openSeveral) {
        args.push_back("--multiple");
        // Puts one path on a line, the form toolAnswer splits.
        args.push_back("--separate-output");
    }
    args.push_back(request.kind == FileDialogKind::save     ? "--getsavefilename"
                   : request.kind == FileDialogKind::folder ? "--getexistingdirectory"
                                                            : "--getopenfilename");
    // The rest are operands, whatever they begin with.
    args.push_back("--");
    args.push_back(startPath(request));
    if (request.kind != FileDialogKind::folder) {
        // All filters go into one operand, a line each, with the patterns before the name: "*.a
        // *.b|Name".
        std::string filter;
        for (const FileDialogFilter& f : orderedFilters(request)) {
            if (!filter.empty()) filter += '\n';
            filter += patterns(f) + "|" + description(f);
        }
        if (!filter.empty()) args.push_back(filter);
    }
    return args;
}

FileDialogAnswer toolAnswer(const FileDialogRequest& request, int exitStatus, const std::string& output) {
    FileDialogAnswer answer;
    // The output is read as paths alone, so the index stays the request's, whatever filter the
    // user picked.
    answer.filterIndex = request.filterIndex;
    if (exitStatus == 1) {
        answer.outcome = FileDialogOutcome::cancelled;
        return answer;
    }
    // Covers the -1 that run passes for a child that did not exit normally.
    if (exitStatus != 0) return answer;
    std::string text = output;
    // Only one newline is taken as the tool's own. A name ending in one, "/a\n\n", leaves "/a\n",
    // whose second piece is empty and is refused below.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::vector<std::u16string> paths;
    std::size_t start = 0;
    // An empty text still passes once, so a zero exit without output is refused rather than
    // confirmed without paths.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // A piece of a name split at its newline is not absolute, or names nothing.
        if (line.empty() || line.front() != '/') return answer;
        // A folder name ending in a newline can make both pieces absolute: "/a\n/b" reads as "/a"
        // and "/b". Here each piece must exist; for the other kinds the count below refuses them.
        if (request.kind == FileDialogKind::openSeveral && ::access(line.c_str(), F_OK) != 0) return answer;
        paths.push_back(wideName(line));
        start = end + 1;
    }
    if (paths.size() > 1 && request.kind != FileDialogKind::openSeveral) return answer;
    answer.outcome = FileDialogOutcome::confirmed;
    answer.paths = std::move(paths);
    return answer;
}

FileDialogAnswer ToolFileDialogBackend::run(const FileDialogRequest& request, FileDialogSession& session) {
    std::string program;
    // Looked up on each run, so a tool installed in the meantime is found.
    const DialogTool tool = findDialogTool(program);
    if (tool == DialogTool::none) {
        OutputDebugStringW(dialogToolTexts.missingLogLine);
        MessageBoxW(request.owner, dialogToolTexts.missingText, dialogToolTexts.missingCaption, MB_OK | MB_ICONERROR);
        return {};
    }
    std::vector<std::string> args = tool == DialogTool::zenity ? zenityArguments(request) : kdialogArguments(request);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change before the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    // Close-on-exec keeps these descriptors out of the tool; the duplicate made on descriptor 1
    // does not carry the flag and stays open there.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    pid_t child = 0;
    // program holds a slash, so PATH is not searched again. The result is an error number, with
    // zero for success.
    const int spawned = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return {};
    }

    std::string output;
    bool stopped = false;
    bool open = true;
    // read reports the end only when no write end is left open, which is why the parent closes its
    // own right after the spawn.
    while (open) {
        pollfd ready{pipeEnds[0], POLLIN, 0};
        // The wait is bounded by pollMs so that messages are pumped even while the tool prints
        // nothing. A closed pipe wakes it too, and read then gives 0.
        if (::poll(&ready, 1, dialogToolLimits.pollMs) > 0) {
            char buffer[4096];
            const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (got > 0)
                output.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                open = false;
        }
        // Tested on each turn, with or without new data: too much output or a quit ends the child
        // instead of waiting for the user.
        if (output.size() > dialogToolLimits.maxOutputBytes || !session.pumpMessages()) {
            stopped = true;
            ::kill(child, SIGTERM);
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    // The child is waited for after the kill as well, so that no zombie is left; an interrupting
    // signal only restarts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The exit status of a child stopped here says nothing about the user's choice, so toolAnswer
    // is not asked.
    if (stopped) {
        FileDialogAnswer answer;
        answer.outcome =
            output.size() > dialogToolLimits.maxOutputBytes ? FileDialogOutcome::failed : FileDialogOutcome::cancelled;
        return answer;
    }
    return toolAnswer(request, WIFEXITED(status) ? WEXITSTATUS(status) : -1, output);
}

} // namespace host
