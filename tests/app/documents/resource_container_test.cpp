/*
 * Checks that a ResourceContainer opens files inside its document folder and refuses names or
 * links that lead out of it. The fixture builds a folder with links pointing inside and outside,
 * and each of its tests runs twice: with the system resolving beneath the folder and with the
 * component walk that replaces it. outcome puts a name through open, exists and resolve, and tells
 * a refusal from a missing file by the log. The last test checks the names as plain text, without
 * any files.
 */
#include "app/documents/resource_container.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "foundation/files/paths.h"
#include "host/kernel/file_names.h"
#include "host/kernel/files_beneath.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A document folder and, beside it, what it must not reach:
//   doc/a.png, doc/sub/b.png, doc/Mixed/Case.PNG, doc/inside.png (-> a.png), doc/subLink (-> sub),
//   doc/outside.png (-> ../secret.txt), doc/away (-> ../elsewhere), doc/etc (-> /etc)
class Container : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const std::string doc = temp_.file("doc");
        fs::create_directories(doc + "/sub");
        fs::create_directories(doc + "/Mixed");
        fs::create_directories(temp_.file("elsewhere"));
        writeFile(doc + "/a.png", "A");
        writeFile(doc + "/sub/b.png", "B");
        writeFile(doc + "/Mixed/Case.PNG", "M");
        writeFile(temp_.file("secret.txt"), "S");
        writeFile(temp_.file("elsewhere/c.png"), "C");
        // A relative link target counts from the folder of the link, so a.png means doc/a.png and
        // ../secret.txt is the file beside doc.
        fs::create_symlink("a.png", doc + "/inside.png");
        fs::create_directory_symlink("sub", doc + "/subLink");
        fs::create_symlink("../secret.txt", doc + "/outside.png");
        fs::create_directory_symlink("../elsewhere", doc + "/away");
        fs::create_directory_symlink("/etc", doc + "/etc");
        container_ = makeRef<ResourceContainer>(host::wideName(doc));
        // This setting outlives the test object, so TearDown has to turn it off again, or the walk
        // would stay in force for later tests in the same process.
        host::setBeneathResolutionHidden(walk());
    }
    void TearDown() override { host::setBeneathResolutionHidden(false); }
    bool walk() const { return GetParam(); }

    // The content, "missing" or "refused" (missing with a refusal logged); resolve and exists
    // must agree with open.
    std::string outcome(const String& name) {
        Ref<Stream> stream = container_->open(name);
        const bool exists = container_->exists(name);
        const String resolved = container_->resolve(name);
        // Taken once after all three calls, so a refused name leaves three lines and a missing one
        // none. Taking also empties the recorder for the next name.
        std::vector<std::string> lines = log_.take();
        EXPECT_EQ(exists, static_cast<bool>(stream));
        EXPECT_EQ(resolved.empty(), !stream);
        if (stream) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // test for the folder as a prefix.
            EXPECT_EQ(extractFilePath(resolved, false).rfind(container_->folder(), 0), 0u);
            uint8_t byte = 0;
            EXPECT_EQ(stream->read(&byte, 0, 0, 1), 1);
            return std::string(1, static_cast<char>(byte));
        }
        if (lines.empty()) return "missing";
        EXPECT_EQ(lines.size(), 3u) << "one refusal per call";
        EXPECT_EQ(lines[0].rfind("Resource refused: ", 0), 0u) << lines[0];
        return "refused";
    }

    // Members are destroyed in reverse order, so the container goes first, while the recorder and
    // the folder still exist.
    test::TempFolder temp_;
    test::LogRecorder log_;
    Ref<ResourceContainer> container_;
};

TEST_P(Container, OpensOnlyWhatLiesInsideTheDocumentFolder) {
    // Links that stay inside are followed where the system resolves beneath a folder; the
    // component walk refuses every link.
    const std::string insideLink = walk() ? "refused" : "A";
    const std::string insideFolderLink = walk() ? "refused" : "B";
    // A parent step is refused even where it would stay inside, as in sub/../a.png. The names with
    // a zero character need their explicit length: without the 23, the string would end at the
    // zero and become a.png, which opens.
    struct Case {
        String name;
        std::string outcome;
    } cases[] = {
        {u"a.png", "A"},
        {u"sub\\b.png", "B"},
        {u"sub/./b.png", "B"},
        {u"./sub//b.png", "B"},
        {u"../x", "refused"},
        {u"sub/../../x", "refused"},
        {u"sub/../a.png", "refused"},
        {u"..\\secret.txt", "refused"},
        {u"/etc/passwd", "refused"},
        {u"C:\\x", "refused"},
        {u"c:x", "refused"},
        {u"\\\\server\\x", "refused"},
        {u"//server/x", "refused"},
        {u"\\x", "refused"},
        {u"inside.png", insideLink},
        {u"subLink/b.png", insideFolderLink},
        {u"outside.png", "refused"},
        {u"away/c.png", "refused"},
        {u"etc/passwd", "refused"},
        {String(u"a.png\0/../../secret.txt", 23), "refused"},
        {String(u"\0", 1), "refused"},
        {u"sub", "refused"},
        {u"missing.png", "missing"},
        {u"sub/missing.png", "missing"},
        {u"a.png/b.png", "missing"},
        {u"", "missing"},
        {u"./", "missing"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.name), c.outcome) << utf16ToUtf8(c.name);
}

TEST_P(Container, FindsAnotherLetterCaseComponentByComponentAndLogsIt) {
    EXPECT_EQ(outcome(u"mixed/case.png"), "M");
    // The resolved name has the spelling found on disk and forward slashes, whatever the request
    // used.
    EXPECT_EQ(container_->resolve(u"MIXED\\CASE.png"), container_->folder() + u"/Mixed/Case.PNG");
    EXPECT_EQ(outcome(u"SUB/B.PNG"), "B");
    ASSERT_TRUE(container_->open(u"A.PNG"));
    EXPECT_EQ(log_.take(), std::vector<std::string>{"Resource found ignoring case: A.PNG as a.png"});
    // The match goes through the same confinement as an exact name.
    EXPECT_EQ(outcome(u"AWAY/C.PNG"), "refused");
    EXPECT_EQ(outcome(u"Outside.PNG"), "refused");
    // The folder matches in another letter case but the file does not exist. outcome says missing
    // only when nothing was logged, so half a match leaves no line.
    EXPECT_EQ(outcome(u"mixed/nothing.png"), "missing");
}

// The line break is replaced by a question mark, so a name cannot start a line of its own in the
// log.
TEST_P(Container, LogsRefusedNamesWithoutTheirControlCharacters) {
    EXPECT_FALSE(container_->open(u"../a\nfake line"));
    EXPECT_EQ(log_.take(), std::vector<std::string>{"Resource refused: ../a?fake line: a step to the parent folder"});
}

INSTANTIATE_TEST_SUITE_P(ResolvedAndWalked, Container, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& test) {
                             return test.param ? "ComponentWalk" : "ResolvedBeneath";
                         });

// Single dots, doubled or trailing separators are dropped, and dots within a longer component are
// no parent step, so a..b/..c passes as it is.
TEST(ResourceNames, CheckGivesTheRelativeFormOrTheReason) {
    struct Case {
        String name;
        ResourceNameCheck check;
        String relative;
    } cases[] = {
        {u"a.png", ResourceNameCheck::accepted, u"a.png"},
        {u"sub\\deep/./x.png", ResourceNameCheck::accepted, u"sub/deep/x.png"},
        {u"dir/", ResourceNameCheck::accepted, u"dir"},
        {u"a..b/..c", ResourceNameCheck::accepted, u"a..b/..c"},
        {u"", ResourceNameCheck::empty, u""},
        {u"./.", ResourceNameCheck::empty, u""},
        {u"/a", ResourceNameCheck::absolute, u""},
        {u"Z:/a", ResourceNameCheck::driveOrShare, u""},
        {u"\\\\srv\\share\\a", ResourceNameCheck::driveOrShare, u""},
        {u"a/../b", ResourceNameCheck::parentStep, u""},
        {u"..", ResourceNameCheck::parentStep, u""},
        {String(u"a\0b", 3), ResourceNameCheck::nulCharacter, u""},
    };
    for (const Case& c : cases) {
        // Only an accepted name may leave text here; the other results have to clear it.
        String relative = u"stale";
        EXPECT_EQ(checkResourceName(c.name, relative), c.check) << utf16ToUtf8(c.name);
        EXPECT_EQ(relative, c.relative) << utf16ToUtf8(c.name);
    }
}

} // namespace
} // namespace zt
