/*
 * Checks how a file dialog request becomes the command line of zenity or kdialog, and how the
 * tool's exit status and output become an answer. The first tests call the conversion functions
 * directly. The FakeTool tests put shell scripts named after the tools into a temporary folder,
 * make it the whole PATH and let the backend run them; the script records its arguments there for
 * comparison with the conversion function's result.
 */
#include "host/shell/dialogs/tool_file_dialog_backend.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "host/kernel/file_names.h"
#include "host/shell/dialogs/dialog_constants.h"
#include "host/winsys/driver.h"
#include "tests/support/null_driver.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

using Args = std::vector<std::string>;

FileDialogRequest request(FileDialogKind kind) {
    FileDialogRequest r;
    r.kind = kind;
    r.initialFolder = u"/home/u/My Pictures";
    return r;
}

TEST(DialogToolArguments, ZenityOfEachKind) {
    FileDialogRequest open = request(FileDialogKind::openOne);
    open.title = u"Open \"it\"";
    // The bar separates name and patterns in a zenity filter, so it is dropped from the name,
    // which leaves two spaces before PNG. Semicolons become spaces and an empty pattern becomes a
    // star.
    open.filters = {{u"Pictures | PNG", u"*.png; *.jpg"}, {u"All", u""}};
    // The index counts from 1, so 2 picks All, and the chosen filter is moved to the front of the
    // filter arguments.
    open.filterIndex = 2;
    EXPECT_EQ(zenityArguments(open), (Args{"--file-selection", "--title=Open \"it\"", "--filename=/home/u/My Pictures/",
                                           "--file-filter=All | *", "--file-filter=Pictures  PNG | *.png *.jpg"}));

    FileDialogRequest several = request(FileDialogKind::openSeveral);
    // Joined to the folder inside one --filename= argument, a name with a leading dash cannot be
    // read as an option.
    several.fileName = u"-a.png";
    EXPECT_EQ(zenityArguments(several),
              (Args{"--file-selection", "--multiple", "--separator=\n", "--filename=/home/u/My Pictures/-a.png"}));

    FileDialogRequest save = request(FileDialogKind::save);
    save.fileName = u"/elsewhere/b.txt";
    save.overwritePrompt = true;
    EXPECT_EQ(zenityArguments(save),
              (Args{"--file-selection", "--save", "--confirm-overwrite", "--filename=/elsewhere/b.txt"}));

    FileDialogRequest folder = request(FileDialogKind::folder);
    // Backslashes turn into slashes, the path ends in exactly one slash, and filters are left out
    // when a folder is picked.
    folder.initialFolder = u"/data\\sub\\";
    folder.filters = {{u"ignored", u"*"}};
    EXPECT_EQ(zenityArguments(folder), (Args{"--file-selection", "--directory", "--filename=/data/sub/"}));
}

TEST(DialogToolArguments, KdialogOfEachKind) {
    FileDialogRequest open = request(FileDialogKind::openSeveral);
    // The title is tied to its option by an equals sign and the path follows a bare --, so neither
    // can pass for an option.
    open.title = u"-t";
    // kdialog takes the patterns first, then a bar and the name, one filter per line, so the bar
    // inside Text|files is dropped.
    open.filters = {{u"Pictures", u"*.png;*.jpg"}, {u"Text|files", u"*.txt"}};
    EXPECT_EQ(kdialogArguments(open), (Args{"--title=-t", "--multiple", "--separate-output", "--getopenfilename", "--",
                                            "/home/u/My Pictures/", "*.png *.jpg|Pictures\n*.txt|Textfiles"}));
    FileDialogRequest save = request(FileDialogKind::save);
    save.fileName = u"n.txt";
    EXPECT_EQ(kdialogArguments(save), (Args{"--getsavefilename", "--", "/home/u/My Pictures/n.txt"}));
    EXPECT_EQ(kdialogArguments(request(FileDialogKind::folder)),
              (Args{"--getexistingdirectory", "--", "/home/u/My Pictures/"}));
}

TEST(DialogToolArguments, RelativeNamesBecomeAbsolute) {
    FileDialogRequest r;
    r.fileName = u"-rf";
    const Args args = zenityArguments(r);
    // The folder put in front of the name is left open here; the path must start at the root and
    // end in the name.
    ASSERT_EQ(args.size(), 2u);
    EXPECT_TRUE(args[1].starts_with("--filename=/")) << args[1];
    EXPECT_TRUE(args[1].ends_with("/-rf")) << args[1];
}

TEST(DialogToolAnswers, StatusAndOutput) {
    const FileDialogRequest one = request(FileDialogKind::openOne);
    struct Case {
        FileDialogKind kind;
        int status;
        std::string output;
        FileDialogOutcome outcome;
        std::vector<std::u16string> paths;
    };
    // The confirmed answer of several files names files that exist, and the failing one adds /x
    // below the plain file a, a path that cannot exist.
    zt::test::TempFolder folder;
    const std::string a = folder.file("a"), b = folder.file("b");
    std::ofstream(a).put('x');
    std::ofstream(b).put('x');
    const std::u16string wa = wideName(a), wb = wideName(b);
    // Status 0 confirms, 1 cancels even when there is output, and 5 fails. With status 0 the
    // answer still fails if it is empty, relative, or holds two lines for a single-file kind.
    const Case cases[] = {
        {FileDialogKind::openOne, 0, "/x/y z.png\n", FileDialogOutcome::confirmed, {u"/x/y z.png"}},
        {FileDialogKind::openOne, 0, "/x/\xC3\xA9t\xC3\xA9\n", FileDialogOutcome::confirmed, {u"/x/\u00E9t\u00E9"}},
        {FileDialogKind::openOne, 1, "/x/y\n", FileDialogOutcome::cancelled, {}},
        {FileDialogKind::openOne, 5, "", FileDialogOutcome::failed, {}},
        {FileDialogKind::openOne, 0, "", FileDialogOutcome::failed, {}},
        // A name holding a newline reads as two lines.
        {FileDialogKind::openOne, 0, "/x/a\nb\n", FileDialogOutcome::failed, {}},
        {FileDialogKind::save, 0, "/x/a\n/x/b\n", FileDialogOutcome::failed, {}},
        {FileDialogKind::openOne, 0, "relative\n", FileDialogOutcome::failed, {}},
        {FileDialogKind::openSeveral, 0, a + "\n" + b + "\n", FileDialogOutcome::confirmed, {wa, wb}},
        {FileDialogKind::openSeveral, 0, a + "\n" + a + "/x\n", FileDialogOutcome::failed, {}},
    };
    for (const Case& c : cases) {
        FileDialogRequest r = one;
        r.kind = c.kind;
        r.filterIndex = 3;
        const FileDialogAnswer answer = toolAnswer(r, c.status, c.output);
        EXPECT_EQ(answer.outcome, c.outcome) << c.output;
        EXPECT_EQ(answer.paths, c.paths) << c.output;
        EXPECT_EQ(answer.filterIndex, 3);
    }
}

// A session whose loop never asks to stop, so it does not cut a run short before the tool exits.
class NoMessages final : public FileDialogSession {
public:
    bool pumpMessages() override { return true; }
    void selectionChanged(const std::u16string&) override {}
    void folderChanged(const std::u16string&) override {}
};

// A program of the tool's name first on PATH that writes its arguments (each ended by a zero)
// beside itself, prints the answer file and exits with the status file's number.
class FakeTool : public ::testing::Test {
protected:
    void install(const std::string& name) {
        const std::string path = folder.file(name);
        std::ofstream script(path);
        // PATH holds only the fake tools: the script names the programs it runs by their paths.
        script << "#!/bin/sh\n"
                  "dir=\"${0%/*}\"\n"
                  "printf '%s\\000' \"$@\" > \"$dir/args\"\n"
                  "/bin/cat \"$dir/answer\"\n"
                  "exit $(/bin/cat \"$dir/status\")\n";
        // Closing flushes the text, and Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        ::chmod(path.c_str(), 0755);
    }
    void answer(const std::string& output, int status) {
        std::ofstream(folder.file("answer")) << output;
        std::ofstream(folder.file("status")) << status;
    }
    // Splits at the zeros the script wrote after each argument, so empty arguments and ones with
    // newlines or spaces survive: a, zero, b c, zero gives two entries.
    Args recordedArgs() const {
        std::ifstream in(folder.file("args"));
        std::stringstream all;
        all << in.rdbuf();
        Args args;
        std::string text = all.str();
        for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(text.substr(start, end - start));
        return args;
    }

    zt::test::TempFolder folder;
    // Declared after folder, whose path it uses, and so destroyed first: PATH is restored before
    // the folder goes.
    zt::test::ScopedVariable searchPath{"PATH", folder.path()};
    NoMessages session;
    ToolFileDialogBackend backend;
};

TEST_F(FakeTool, ZenityIsRunWithItsArgumentVector) {
    install("zenity");
    install("kdialog");
    answer("/home/u/a b.png\n", 0);
    FileDialogRequest r = request(FileDialogKind::openOne);
    // Quotes, a variable, backquotes and, in the file name, a semicolon would all be interpreted
    // by a shell; they must arrive letter for letter.
    r.title = u"It's \"$HOME\" `x` \u00E9";
    r.fileName = u"-n; rm -rf x";
    r.filters = {{u"P", u"*.png"}};
    const FileDialogAnswer got = backend.run(r, session);
    EXPECT_EQ(got.outcome, FileDialogOutcome::confirmed);
    EXPECT_EQ(got.paths, std::vector<std::u16string>{u"/home/u/a b.png"});
    EXPECT_EQ(recordedArgs(), zenityArguments(r));
    EXPECT_EQ(recordedArgs()[1], "--title=It's \"$HOME\" `x` \xC3\xA9");
    EXPECT_EQ(recordedArgs()[2], "--filename=/home/u/My Pictures/-n; rm -rf x");
}

TEST_F(FakeTool, KdialogWhenZenityIsMissing) {
    install("kdialog");
    answer("", 1);
    FileDialogRequest r = request(FileDialogKind::folder);
    EXPECT_EQ(backend.run(r, session).outcome, FileDialogOutcome::cancelled);
    EXPECT_EQ(recordedArgs(), kdialogArguments(r));
    std::string found;
    EXPECT_EQ(findDialogTool(found), DialogTool::kdialog);
    EXPECT_EQ(found, folder.file("kdialog"));
}

TEST_F(FakeTool, ANewlineInTheAnswerIsRefused) {
    install("zenity");
    answer("/home/u/two\nlines.png\n", 0);
    EXPECT_EQ(backend.run(request(FileDialogKind::openOne), session).outcome, FileDialogOutcome::failed);
}

TEST_F(FakeTool, AStoppedLoopStopsTheTool) {
    install("zenity");
    answer("/a\n", 0);
    class Quitting final : public FileDialogSession {
    public:
        bool pumpMessages() override { return false; }
        void selectionChanged(const std::u16string&) override {}
        void folderChanged(const std::u16string&) override {}
    } quitting;
    const FileDialogOutcome outcome = backend.run(request(FileDialogKind::openOne), quitting).outcome;
    // The tool may have answered before the first pump; a quit then cancels all the same.
    EXPECT_EQ(outcome, FileDialogOutcome::cancelled);
}

TEST_F(FakeTool, WithoutEitherToolAMessageBoxAndAFailure) {
    // A plain new file has no execute permission, so the search must pass over it although the
    // name matches.
    std::ofstream(folder.file("zenity")) << "not executable";
    std::string found;
    EXPECT_EQ(findDialogTool(found), DialogTool::none);
    // Forgets earlier driver calls so that the count of one belongs to this run; owner 0 is part
    // of the call's text.
    zt::test::nullDriver().clearCalls();
    FileDialogRequest r = request(FileDialogKind::openOne);
    r.owner = 0;
    EXPECT_EQ(backend.run(r, session).outcome, FileDialogOutcome::failed);
    const std::vector<std::string> calls = zt::test::nullDriver().calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "messageBox 0 " + std::to_string(MB_OK | MB_ICONERROR)), 1);
}

} // namespace
} // namespace host
