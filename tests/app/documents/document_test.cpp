/*
 * Writes small document files and checks what opening them yields: settings, a timeline, a
 * resource folder and a set id, or null with a reason. Real files in a temporary folder serve the
 * fixture's tests, while a file system in memory serves the one test that makes opening and
 * reading fail. Some output strings start out stale, so a call that leaves them untouched is
 * caught. A folder is opened in two steps: resolveDocumentFolder turns its name into that of the
 * inner file, which then opens like any other.
 */
#include "app/documents/document.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/app_texts.h"
#include "foundation/files/file_system.h"
#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"
#include "tests/support/log_recorder.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

using test::MemoryFileSystem;

// write has closed the file by the time it returns the name, so a test can open it at once. path
// builds the same kind of name without creating anything, which serves for files that must be
// missing.
class Documents : public ::testing::Test {
protected:
    // Writes the file (and its folders) in the temporary folder; its name as the program sees it.
    String write(const std::string& name, const std::string& content) {
        const std::string path = temp_.file(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Binary mode keeps CRLF pairs, zero bytes and UTF-16 text exactly as given, and the
        // unnamed stream is closed at the end of this statement.
        std::ofstream(path, std::ios::binary) << content;
        return host::wideName(path);
    }
    String path(const std::string& name) const { return host::wideName(temp_.file(name)); }

    test::TempFolder temp_;
};

// UTF-16 little-endian with its mark.
std::string utf16(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    // The low byte goes first, so U+00E9 becomes E9 00; a character outside the basic plane
    // arrives as two units and takes four bytes.
    for (char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return bytes;
}

TEST_F(Documents, AMinimalDocumentIsADocumentSection) {
    const String file = write("minimal.zpres", "[document]\n");
    Ref<Document> document = Document::openByPath(file);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->path(), file);
    EXPECT_EQ(document->setId(), u"");
    EXPECT_FALSE(document->fileExtraction());
    EXPECT_EQ(document->resources()->folder(), host::wideName(temp_.path()));
    ASSERT_TRUE(document->timeline());
    EXPECT_EQ(document->timeline()->segmentCount(), 0);
    EXPECT_EQ(document->timeline()->endBehaviour(), 1);
    EXPECT_EQ(document->timeline()->settings(), nullptr);
    EXPECT_FALSE(document->timeline()->runState());
    EXPECT_EQ(document->timeline()->ownPath(), u"");
}

TEST_F(Documents, TwoPagesWithTheirSettings) {
    // The file lies in a subfolder so that its own folder, which must become the resource folder,
    // can be told apart from the temporary root.
    const String file = write("tour/two.zpres", "[document]\r\n"
                                                "set = city tour\r\n"
                                                "caption = The Tour\r\n"
                                                "[timeline]\r\n"
                                                "ending = 2\r\n"
                                                "own-path = /shows/two.zpres\r\n"
                                                "run-state = 1\r\n"
                                                "define exit\r\n"
                                                "  mode = 2\r\n"
                                                "  text = next.zpres\r\n"
                                                "end\r\n"
                                                "[page intro]\r\n"
                                                "duration = 1000\r\n"
                                                "[win64]\r\n"
                                                "avcodec = avcodec.dll\r\n"
                                                "[page the end]\r\n"
                                                "duration = 500\r\n");
    String error = u"stale";
    Ref<Document> document = Document::openByName(file, error);
    ASSERT_TRUE(document);
    EXPECT_EQ(error, u"");
    EXPECT_EQ(document->setId(), u"city tour");
    EXPECT_EQ(readSetting(document->settings(), appTexts::documentSection, appTexts::captionKey, u""), u"The Tour");
    EXPECT_EQ(document->resources()->folder(), host::wideName(temp_.file("tour")));
    // A section naming files to unpack changes nothing: documents never extract files.
    EXPECT_FALSE(document->fileExtraction());
    DocumentTimeline& timeline = *document->timeline();
    EXPECT_EQ(timeline.segmentCount(), 2);
    EXPECT_EQ(timeline.segmentName(0), u"intro");
    EXPECT_EQ(timeline.segmentName(1), u"the end");
    EXPECT_EQ(timeline.endBehaviour(), 2);
    EXPECT_TRUE(timeline.runState());
    EXPECT_EQ(timeline.ownPath(), u"/shows/two.zpres");
    ASSERT_TRUE(timeline.settings());
    EXPECT_EQ(SettingsNode::getInt(timeline.settings()->walkPath(appTexts::exitModePath, u':', false), 0), 2);
    EXPECT_EQ(SettingsNode::getString(timeline.settings()->walkPath(appTexts::exitTextPath, u':', false)),
              u"next.zpres");
    EXPECT_EQ(timeline.settings()->walkPath(appTexts::exitOnlyAtEndPath, u':', false), nullptr);
}

TEST_F(Documents, EndlessAndOtherSetsAreReadFromTheirSettings) {
    const String endless =
        write("endless.zpres", "[document]\nset=loop\n[timeline]\nending=0\n[page a]\nduration=10\n");
    const String other = write("other.zpres", "; another set\n[Document]\nSET = museum\n[page x]\n");
    Ref<Document> document = Document::openByPath(endless);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->timeline()->endBehaviour(), 0);
    String setId = u"stale";
    // A successful read replaces the set id, here from stale to museum to loop, and the failing
    // read empties it, so no earlier answer survives.
    EXPECT_TRUE(Document::readSetId(other, setId));
    EXPECT_EQ(setId, u"museum");
    EXPECT_TRUE(Document::readSetId(endless, setId));
    EXPECT_EQ(setId, u"loop");
    EXPECT_FALSE(Document::readSetId(path("none.zpres"), setId));
    EXPECT_EQ(setId, u"");
}

TEST_F(Documents, AUtf16DocumentWithItsMarkOpens) {
    const String file = write("wide.zpres", utf16(u"[document]\r\ncaption = caf\u00E9 \U0001F600\r\n"));
    Ref<Document> document = Document::openByPath(file);
    ASSERT_TRUE(document);
    EXPECT_EQ(readSetting(document->settings(), appTexts::documentSection, appTexts::captionKey, u""),
              u"caf\u00E9 \U0001F600");
}

TEST_F(Documents, BrokenFilesGiveNullAndTheirReason) {
    std::string large = "[document]\n";
    // One byte over the limit, padded with spaces so that size is its one fault. The copy below, a
    // byte shorter, sits exactly on the limit and has to open.
    large.resize(static_cast<std::size_t>(appTexts::largestDocument) + 1, ' ');
    std::string largest = large.substr(0, large.size() - 1);
    // sizeof counts the closing zero of the literal, so the case takes one byte less. The explicit
    // length also keeps the zero bytes inside, where a plain C string would end.
    const char png[] = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR[document]\n";
    // The wide cases break in different ways. Cutting at 27 bytes leaves the mark, the 12 units of
    // the section line and half of the next unit: 2 + 24 + 1. The surrogate case ends in a high
    // half without its low one, and the unmarked case lacks the two bytes that announce UTF-16.
    struct Case {
        std::string name;
        std::string content; // empty: the file is not written here
        const char16_t* error;
    } cases[] = {
        {"binary.zpres", std::string(png, sizeof png - 1), appTexts::documentNotADocument},
        {"cut.zpres", utf16(u"[document]\r\nset = a").substr(0, 27), appTexts::documentNotADocument},
        {"surrogate.zpres", utf16(u"[document]\r\nset = \xD83D"), appTexts::documentNotADocument},
        {"unmarked.zpres", utf16(u"[document]\r\n").substr(2), appTexts::documentNotADocument},
        {"section.zpres", "[timeline]\nending = 0\n[documents]\n", appTexts::documentNotADocument},
        {"empty.zpres", "", appTexts::documentNotADocument},
        {"large.zpres", large, appTexts::documentNotADocument},
        {"missing.zpres", "", appTexts::documentMissing},
    };
    std::filesystem::create_directories(temp_.file("folder.zpres"));
    // The loop takes empty content to mean that it must not write, so the file of zero bytes is
    // made here; otherwise this case would report a missing file.
    write("empty.zpres", "");
    for (const Case& c : cases) {
        const String file = c.content.empty() ? path(c.name) : write(c.name, c.content);
        String error;
        EXPECT_FALSE(Document::openByName(file, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_FALSE(Document::openByPath(file)) << c.name;
        String setId;
        EXPECT_FALSE(Document::readSetId(file, setId)) << c.name;
    }
    String error;
    // A folder of this name does exist, so the reason is that it is no document, not that it is
    // missing.
    EXPECT_FALSE(Document::openByName(path("folder.zpres"), error));
    EXPECT_EQ(error, appTexts::documentNotADocument);
    EXPECT_TRUE(Document::openByName(write("largest.zpres", largest), error));
    EXPECT_EQ(error, u"");
}

TEST(DocumentFiles, AFileThatCannotBeReadIsUnreadable) {
    MemoryFileSystem memory;
    MemoryFileSystem::Installation installed(memory);
    memory.addFile(u"/shows/a.zpres", Bytes{'[', 'd', 'o', 'c', 'u', 'm', 'e', 'n', 't', ']'});
    String error;
    // Opening once without a failure shows that the file itself is good, so the refusals below
    // come from the injected errors.
    ASSERT_TRUE(Document::openByName(u"/shows/a.zpres", error));
    for (auto operation : {MemoryFileSystem::Operation::open, MemoryFileSystem::Operation::read}) {
        memory.injectFailure(operation, host::ERROR_ACCESS_DENIED);
        EXPECT_FALSE(Document::openByName(u"/shows/a.zpres", error));
        EXPECT_EQ(error, appTexts::documentUnreadable);
        memory.clearFailures();
    }
    // Relative names are taken from the current folder, and '\' separates too.
    memory.setCurrentDirectory(u"/shows");
    Ref<Document> document = Document::openByPath(u"..\\shows\\a.zpres");
    ASSERT_TRUE(document);
    // The folder keeps the step to the parent: the name is joined to the current folder and its
    // separators are changed, but it is not shortened to /shows.
    EXPECT_EQ(document->resources()->folder(), u"/shows/../shows");
    // The document is still referenced here, so this shows both that the failed attempts closed
    // their handles and that an open document holds none.
    EXPECT_EQ(memory.openHandleCount(), 0u);
}

TEST_F(Documents, TheFolderFormHoldsTheDocumentFileInside) {
    const String inner = write("Show.zpresd/content/show/document.zpres", "[document]\nset=s\n");
    write("Show.zpresd/content/show/media/a.png", "A");
    std::filesystem::create_directories(temp_.file("Hollow.zpresd/content/show"));
    // There is no file Show.zpres; the folder whose name has a d added stands in for it.
    EXPECT_EQ(resolveDocumentFolder(path("Show.zpres")), inner);
    EXPECT_EQ(resolveDocumentFolder(path("show.ZPRES")), path("show.ZPRES")) << "the twin is looked up as named";
    EXPECT_EQ(resolveDocumentFolder(path("Show.zpresd")), inner);
    EXPECT_EQ(resolveDocumentFolder(path("Show.ZPRESD")), path("Show.ZPRESD")) << "the folder extension is exact";
    // Names without such a folder, or with another extension, come back unchanged and can still be
    // passed on to an open call.
    EXPECT_EQ(resolveDocumentFolder(path("Alone.zpres")), path("Alone.zpres"));
    EXPECT_EQ(resolveDocumentFolder(path("Show.txt")), path("Show.txt"));

    String error;
    Ref<Document> document = Document::openByName(resolveDocumentFolder(path("Show.zpres")), error);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->resources()->folder(), host::wideName(temp_.file("Show.zpresd/content/show")));
    EXPECT_TRUE(document->resources()->exists(u"media/a.png"));

    // Without its inner file the name gets the document-file extension, which names nothing.
    const String hollow = resolveDocumentFolder(path("Hollow.zpresd"));
    EXPECT_EQ(hollow, path("Hollow.zpres"));
    EXPECT_FALSE(Document::openByName(hollow, error));
    EXPECT_EQ(error, appTexts::documentMissing);
    EXPECT_EQ(resolveDocumentFolder(path("Hollow.zpres")), path("Hollow.zpres"));
}

TEST_F(Documents, AttachingMakesTheFormTheTargetOfTheSegmentNotification) {
    Ref<Document> document = Document::openByPath(write("a.zpres", "[document]\n[page one]\n[page two]\n"));
    ASSERT_TRUE(document);
    // The form merely has to be an address to compare with. It points at an int, so nothing called
    // from here may read through it as a window.
    int stand = 0;
    auto* form = reinterpret_cast<FormWindow*>(&stand);
    EXPECT_FALSE(Document::attach(form, nullptr));
    EXPECT_TRUE(Document::attach(form, document.get()));
    EXPECT_EQ(document->timeline()->notificationTarget(), form);
    test::LogRecorder log;
    // Indices start at zero but the logged number starts at one, so index 1 is reported as segment
    // 2.
    document->timeline()->notifySegment(1);
    EXPECT_EQ(log.take(), std::vector<std::string>{"segment 2 (two)"});
}

} // namespace
} // namespace zt
