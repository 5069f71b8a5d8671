/*
 * Checks which names may be opened relative to a folder and which error each refused name gives.
 * The fixture builds a fresh tree of files, links and a FIFO, its helper turns an open into a
 * short string, and one table gives the expected string for two ways of resolving a name. One test
 * runs the table as the system stands, another after hiding the kernel's resolution, a
 * process-wide setting that TearDown switches back. The remaining tests cover the access asked
 * for, a missing root and share conflicts with CreateFileW.
 */
#include "host/kernel/files_beneath.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A document folder beside a folder it must not reach:
//   root/a.png, root/sub/b.png, root/pipe (a FIFO), root/inside (-> a.png), root/subLink (-> sub),
//   root/outside (-> ../secret.txt), root/absolute (-> /etc/passwd), root/away (-> ../elsewhere)
class BeneathFolder : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        root_ = temp_.file("root");
        fs::create_directories(root_ + "/sub");
        fs::create_directories(temp_.file("elsewhere"));
        writeFile(root_ + "/a.png", "A");
        writeFile(root_ + "/sub/b.png", "B");
        // The targets outside root really exist, so a link wrongly followed would return S or C
        // and not a not-found error that hides the escape.
        writeFile(temp_.file("secret.txt"), "S");
        writeFile(temp_.file("elsewhere/c.png"), "C");
        // A plain blocking open of a FIFO for reading waits for a writer, and none comes here, so
        // an open that fails to avoid this hangs the test.
        ASSERT_EQ(::mkfifo((root_ + "/pipe").c_str(), 0600), 0);
        fs::create_symlink("a.png", root_ + "/inside");
        fs::create_directory_symlink("sub", root_ + "/subLink");
        fs::create_symlink("../secret.txt", root_ + "/outside");
        fs::create_symlink("/etc/passwd", root_ + "/absolute");
        fs::create_directory_symlink("../elsewhere", root_ + "/away");
    }
    void TearDown() override { setBeneathResolutionHidden(false); }

    // The first byte read through the handle, or the error code in angle brackets.
    std::string open(const std::u16string& name) {
        HANDLE file = OpenFileBeneathW(wideName(root_).c_str(), name.c_str(), GENERIC_READ, FILE_SHARE_READ);
        if (file == INVALID_HANDLE_VALUE) return "<" + std::to_string(GetLastError()) + ">";
        char byte = 0;
        uint32_t read = 0;
        // One byte is enough to tell the files apart, because each holds a different letter.
        EXPECT_TRUE(ReadFile(file, &byte, 1, &read));
        EXPECT_TRUE(CloseHandle(file));
        return std::string(1, byte);
    }

    zt::test::TempFolder temp_;
    std::string root_;
};

// These strings have the form open() returns, so the table compares directly with its result. They
// must stay above the table, which copies them during start-up in order of definition.
const std::string notFound = "<" + std::to_string(ERROR_FILE_NOT_FOUND) + ">";
const std::string noPath = "<" + std::to_string(ERROR_PATH_NOT_FOUND) + ">";
const std::string badName = "<" + std::to_string(ERROR_INVALID_NAME) + ">";
const std::string link = "<" + std::to_string(ERROR_STOPPED_ON_SYMLINK) + ">";
const std::string denied = "<" + std::to_string(ERROR_ACCESS_DENIED) + ">";

// The two columns differ only for links that stay inside root: openat2 follows them, the walk
// stops at them.
struct Case {
    const char16_t* name;
    std::string resolved; // through openat2
    std::string walked;   // through the component walk
};

// Dot-dot is refused by its spelling, not by where it leads: "sub/../a.png" would end inside root
// and is still a bad name. A missing folder reads as file not found, but a file used as a folder
// as path not found.
const Case cases[] = {
    {u"a.png", "A", "A"},
    {u"sub/b.png", "B", "B"},
    {u"./sub//b.png", "B", "B"},
    {u"missing.png", notFound, notFound},
    {u"nowhere/b.png", notFound, notFound},
    {u"a.png/b.png", noPath, noPath},
    {u"", noPath, noPath},
    {u"../secret.txt", badName, badName},
    {u"sub/../a.png", badName, badName},
    {u"/etc/passwd", badName, badName},
    {u"inside", "A", link},
    {u"subLink/b.png", "B", link},
    {u"outside", link, link},
    {u"absolute", link, link},
    {u"away/c.png", link, link},
    {u"sub", denied, denied},
    {u"pipe", denied, denied},
};

TEST_F(BeneathFolder, ResolvedOpensFollowOnlyLinksThatStayInside) {
    for (const Case& c : cases) EXPECT_EQ(open(c.name), c.resolved) << nativeName(c.name);
}

TEST_F(BeneathFolder, TheComponentWalkRefusesEveryLink) {
    setBeneathResolutionHidden(true);
    for (const Case& c : cases) EXPECT_EQ(open(c.name), c.walked) << nativeName(c.name);
}

TEST_F(BeneathFolder, OpensOnlyForReadingAndOnlyInAFolderThatExists) {
    const std::u16string root = wideName(root_);
    // The file exists and can be read, so the added write access is the only reason for refusal.
    EXPECT_EQ(OpenFileBeneathW(root.c_str(), u"a.png", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(OpenFileBeneathW((root + u"/none").c_str(), u"a.png", GENERIC_READ, FILE_SHARE_READ),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(BeneathFolder, HandlesKeepTheShareRulesOfCreateFile) {
    const std::u16string path = wideName(root_ + "/a.png");
    // Sharing mode 0 lets nobody else in while this handle is open, so it is closed only after the
    // second open was tried.
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenFileBeneathW(wideName(root_).c_str(), u"a.png", GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(writer);
}

} // namespace
} // namespace host
