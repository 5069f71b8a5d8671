/*
 * Checks the text form of settings: how lines are classified, how a tree is built from them, and
 * how it is written back, escaped and decoded from bytes. Most tests push a literal through
 * parseDocument, which feeds a line reader into a new document, and then query the tree or compare
 * the output of writtenPlain. The writing tests rest on one rule: written text, parsed again, must
 * give the same tree or the same text. The last tests start from raw streams, where byte order
 * marks and reported sizes decide whether and how the bytes are read.
 */
#include "foundation/settings/settings_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/settings/settings_tree.h"
#include "foundation/streams/stream.h"
#include "foundation/text/utf16.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

Utf8Text t(std::string_view s) {
    return Utf8Text::fromBytes(s);
}

// The document is passed to its own parse as the container to fill, so lines ahead of the first
// header become its direct children.
Ref<SettingsDocument> parseDocument(std::string_view text) {
    auto document = makeRef<SettingsDocument>();
    SettingsLineReader reader(t(text));
    document->parse(reader, document.get());
    return document;
}

// With false the output has real CRLF breaks and no byte order mark, as the expected strings below
// show. The length comes from the stream, not from a terminator.
std::string writtenPlain(const SettingsContainer& container) {
    auto stream = MemoryStream::create();
    EXPECT_TRUE(container.saveToStream(stream.get(), false));
    return std::string(reinterpret_cast<const char*>(stream->memory()), static_cast<size_t>(stream->size()));
}

// The first '=' splits a key, so "a=b=c" gives "a" and "b=c", while the last ':' splits a block
// line, so "define a:b:c" gives "a:b" and "c". A keyword counts only as a whole word not followed
// by '=': "defined" is text and "end=3" is a key. Text after a header's ']' is dropped, and a
// header without ']' is plain text.
TEST(SettingsLineReader, ClassifiesLines) {
    struct Case {
        std::string_view line;
        SettingsLineKind kind;
        std::string_view name;
        std::string_view value;
    } cases[] = {
        {"  name = value  ", SettingsLineKind::key, "name", "value"},
        {"a=b=c", SettingsLineKind::key, "a", "b=c"},
        {"a =", SettingsLineKind::key, "a", ""},
        {"; comment  ", SettingsLineKind::text, "", "; comment"},
        {"=x", SettingsLineKind::text, "", "=x"},
        {"  free text ", SettingsLineKind::text, "", "free text"},
        {"", SettingsLineKind::text, "", ""},
        {"[ Sec tion ] trailing", SettingsLineKind::sectionHeader, "Sec tion", ""},
        {"[open", SettingsLineKind::text, "", "[open"},
        {"define a:b:c", SettingsLineKind::blockBegin, "a:b", "c"},
        {"DEFINE  name : value ", SettingsLineKind::blockBegin, "name", "value"},
        {"define whole rest", SettingsLineKind::blockBegin, "whole rest", ""},
        {"define", SettingsLineKind::blockBegin, "", ""},
        {"define = 5", SettingsLineKind::key, "define", "5"},
        {"defined", SettingsLineKind::text, "", "defined"},
        {"definex=1", SettingsLineKind::key, "definex", "1"},
        {"  end ignored", SettingsLineKind::blockEnd, "", ""},
        {"End", SettingsLineKind::blockEnd, "", ""},
        {"end=3", SettingsLineKind::key, "end", "3"},
    };
    for (const auto& c : cases) {
        // A new reader for each case, so atEnd after one nextLine also proves that the line was
        // consumed whole. The empty text still yields one line.
        SettingsLineReader reader(t(c.line));
        EXPECT_EQ(reader.nextLine(), c.kind) << c.line;
        EXPECT_EQ(reader.name().view(), c.name) << c.line;
        EXPECT_EQ(reader.value().view(), c.value) << c.line;
        EXPECT_TRUE(reader.atEnd());
    }
}

TEST(SettingsLineReader, EveryLineEndingReadsTheSame) {
    // Both two-character orders count as one break. Two children mean that no pair was split into
    // an extra blank line and that the final break did not start a third line.
    for (std::string_view ending : {"\r\n", "\n", "\r", "\n\r"}) {
        std::string text = "a=1" + std::string(ending) + "b=2" + std::string(ending);
        auto document = parseDocument(text);
        ASSERT_EQ(document->childCount(), 2) << ending.size();
        EXPECT_EQ(SettingsNode::getInt(SettingsContainer::findNamed(document.get(), u"b"), 0), 2);
    }
    // Two equal characters are two breaks, so the blank line between the keys becomes a node of
    // its own.
    auto document = parseDocument("a=1\n\nb=2");
    EXPECT_EQ(document->childCount(), 3);
    SettingsLineReader reader(t("x\r\ny\n\rz\rw"));
    // The codes tell the breaks apart: 1 for CR LF, 2 for LF CR, 3 for a lone CR and 0 when the
    // text ends without a break.
    int endings[4];
    for (int& e : endings) {
        // lineEnding describes the line just read, so nextLine has to come first.
        reader.nextLine();
        e = reader.lineEnding();
    }
    EXPECT_EQ(endings[0], 1);
    EXPECT_EQ(endings[1], 2);
    EXPECT_EQ(endings[2], 3);
    EXPECT_EQ(endings[3], 0);
}

TEST(SettingsParse, SectionsBlocksAndRepeatedHeaders) {
    // The first "end" closes the nameless inner block and the second closes b. "[ONE]" names the
    // existing section in another case, so it reopens that section and d joins a.
    auto document =
        parseDocument("top=1\n[One]\na=1\ndefine b:v\n  c=2\n  define\n  end\nend\n[two]\nx=1\n[ONE]\nd=4\n");
    EXPECT_EQ(readIntSetting(document.get(), u"", u"top", 0), 1);
    // Two, not three: the repeated header added no section.
    EXPECT_EQ(SettingsNodeIndex::count(document->sectionIndex()), 2);
    EXPECT_EQ(readIntSetting(document.get(), u"one", u"d", 0), 4);
    SettingsContainer* one = findSection(document.get(), u"one");
    SettingsBlock* b = one->findBlock(u"b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SettingsNode::getString(b), u"v");
    EXPECT_EQ(SettingsNode::getInt(SettingsContainer::findNamed(b, u"c"), 0), 2);
    EXPECT_NE(b->firstBlock(), nullptr);
}

// The header [t] only closes the open block b. Parsing then goes on in s, which is why after=2 is
// found there and no section t exists.
TEST(SettingsParse, AMissingEndRunsToTheNextHeaderWhichIsDropped) {
    auto document = parseDocument("[s]\ndefine b\nk=1\n[t]\nafter=2\n");
    EXPECT_EQ(findSection(document.get(), u"t"), nullptr);
    SettingsContainer* s = findSection(document.get(), u"s");
    EXPECT_EQ(SettingsNode::getInt(SettingsContainer::findNamed(s->findBlock(u"b"), u"k"), 0), 1);
    EXPECT_EQ(readIntSetting(document.get(), u"s", u"after", 0), 2);
    // The end of the input closes an open block too, and the block is kept.
    auto unended = parseDocument("define b\nk=1");
    EXPECT_NE(unended->findBlock(u"b"), nullptr);
}

// The stored text must be stable: if writing and reading altered it on each pass, the two values
// would differ.
TEST(SettingsParse, AStrayEndIsKeptAsAComment) {
    auto document = parseDocument("end\n");
    ASSERT_EQ(document->childCount(), 1);
    auto reread = parseDocument(writtenPlain(*document));
    EXPECT_EQ(reread->childCount(), 1);
    EXPECT_EQ(SettingsNode::valueText(reread->childAt(0)), SettingsNode::valueText(document->childAt(0)));
}

// No block is closed, so all 100000 nest in one chain below a single child. One stack frame per
// level could exhaust the stack, both in parsing and when the document is released at the end of
// the test.
TEST(SettingsParse, DeepNestingDoesNotRecurse) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "define\n";
    auto document = parseDocument(text);
    EXPECT_EQ(document->childCount(), 1);
}

// A read document's nodes and texts share blocks; what a caller keeps must outlive the document
// and the other pieces of its blocks, released in any order.
TEST(SettingsParse, NodesAndTextsKeptFromADocumentOutliveIt) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "key" + std::to_string(i) + " = value " + std::to_string(i) + "\n";
    auto document = parseDocument(text);
    std::vector<Utf8Text> values;
    std::vector<SettingsNode*> nodes;
    // Takes children 0, 499, 998 and so on up to 4990, which is why the k-th kept item must carry
    // the number k * 499.
    for (int i = 0; i < 5000; i += 499) {
        values.push_back(SettingsNode::valueText(document->childAt(i)));
        nodes.push_back(document->childAt(i));
        // Takes a reference of the test's own, so the raw pointer stays valid after the document
        // goes. The free calls at the end give it back.
        nodes.back()->addRef();
    }
    document.reset();
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const std::string number = std::to_string(k * 499);
        EXPECT_EQ(values[k].view(), "value " + number);
        EXPECT_EQ(SettingsNode::name(nodes[k]), utf8ToUtf16("key" + number));
        // A surviving node must not point to its destroyed container.
        EXPECT_EQ(nodes[k]->parent(), nullptr);
    }
    // Releases from last to first, against the order of creation. The test precedes the decrement,
    // so the unsigned index reaches 0 without wrapping.
    for (std::size_t k = nodes.size(); k-- > 0;) nodes[k]->free();
}

TEST(SettingsWrite, BlockNamesHoldingAColonReadBackAsTheyWere) {
    // The value follows the last ':', so "a:b:" names the block "a:b" with an empty value.
    auto document = parseDocument("define a:b:\nend\ndefine x : y\nend\n");
    const std::string text = writtenPlain(*document);
    // The colon after "a:b" has to be written although the value is empty: without it the line
    // would read back as block "a" with value "b".
    EXPECT_EQ(text, "define a:b:\r\nend\r\ndefine x:y\r\nend\r\n");
    EXPECT_EQ(writtenPlain(*parseDocument(text)), text);
}

TEST(SettingsWrite, GeneratedBlockNamesAndValuesReadBack) {
    // Pieces the line reader gives a meaning to. The format holds any name and value without a
    // line break, with no blank at either end, a value without ':' and a name not starting with
    // '=' (the begin keyword followed by '=' starts a key): the pieces are made to fit that.
    const std::string_view pieces[] = {"a", "B", ":", " ", "\t", "=", ";", "[", "]", "_", "\xC3\xA9", "define", "end"};
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(1125);
    const auto generate = [&](bool value) {
        std::string text;
        // Joins zero to six pieces, so empty names and values occur as well.
        for (int n = static_cast<int>(random() % 7); n > 0; --n) text += pieces[random() % std::size(pieces)];
        // Colons go before the blanks are trimmed, because removing one can expose a blank: ": a"
        // becomes " a".
        if (value) std::erase(text, ':');
        const std::size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        // Comes after trimming, which can bring a '=' to the front: " =a" becomes "=a" and then
        // "x=a".
        if (!value && text.starts_with('=')) text.insert(0, "x");
        return text;
    };
    auto document = makeRef<SettingsDocument>();
    std::vector<std::pair<std::string, std::string>> made;
    for (int i = 0; i < 500; ++i) {
        made.emplace_back(generate(false), generate(true));
        auto* block = new SettingsBlock(t(made.back().first), t(made.back().second));
        // One key in each block shows whether block boundaries survive: a misread begin or end
        // line would change the child counts compared below.
        block->appendChild(new SettingsNode(t("k"), t("v")));
        document->appendChild(block);
    }
    const std::string text = writtenPlain(*document);
    auto read = parseDocument(text);
    // Stops here on a mismatch, as the loop uses the same index for the children read and the list
    // of generated pairs.
    ASSERT_EQ(read->childCount(), document->childCount()) << text;
    for (int32_t i = 0; i < read->childCount(); ++i) {
        SCOPED_TRACE(testing::Message() << "name \"" << made[i].first << "\", value \"" << made[i].second << "\"");
        const SettingsNode* block = read->childAt(i);
        // Must hold before the cast to a container further down.
        ASSERT_EQ(block->kind(), SettingsNode::Kind::block);
        EXPECT_EQ(block->nameText().view(), made[i].first);
        EXPECT_EQ(SettingsNode::valueText(block).view(), made[i].second);
        EXPECT_EQ(static_cast<const SettingsContainer*>(block)->childCount(), 1);
    }
}

TEST(SettingsWrite, KeysBlocksSectionsAndBlankLines) {
    // Writing normalises what was read: blanks around names and values go, nested lines get two
    // spaces per level, and "lost" behind the header disappears. The comment and the blank line
    // stay.
    auto document = parseDocument("  a = 1  \n; note\n\n[S]\ndefine x:y\nk=v\ndefine\nend\nend\n[ T ] lost\n");
    EXPECT_EQ(writtenPlain(*document),
              "a=1\r\n; note\r\n\r\n[S]\r\ndefine x:y\r\n  k=v\r\n  define\r\n  end\r\nend\r\n[T]\r\n");
    // A section made by code ends in a blank line, and keys added later go in front of it, so the
    // blank line is written last.
    auto fresh = makeRef<SettingsDocument>();
    getOrAddSection(fresh.get(), u"New");
    writeSetting(fresh.get(), u"new", u"a", u"1");
    writeSetting(fresh.get(), u"new", u"b", u"2");
    EXPECT_EQ(writtenPlain(*fresh), "[New]\r\na=1\r\nb=2\r\n\r\n");
}

TEST(SettingsEscapes, EncodeAndUnescape) {
    // The literal is split so that the hex escape does not take in the following "d". CR LF and a
    // lone LF both become backslash n, a backslash is doubled, and the control character is
    // dropped.
    Utf8Text encoded = encodeSettingsText(u"a\r\nb\\c\x01"
                                          u"d\ne");
    EXPECT_EQ(encoded.view(), "a\\nb\\\\cd\\ne");
    // Each escaped break comes back as CR LF, so the lone LF of the input is not restored as it
    // was.
    EXPECT_EQ(unescapeText(encoded).view(), "a\r\nb\\cd\r\ne");
    // An unknown escape or a trailing backslash voids the whole result; the valid "x" before it is
    // not returned.
    EXPECT_TRUE(unescapeText(t("x\\t")).isEmpty());
    EXPECT_TRUE(unescapeText(t("x\\")).isEmpty());
    uint8_t small[2];
    // The text unescapes to six bytes: a, b, CR, LF, c, d. The result is that full length although
    // the buffer, whose highest index is 1, holds just the first two.
    EXPECT_EQ(unescapeBytes(t("ab\\ncd"), small, 1, 0, 100), 6);
    EXPECT_EQ(small[1], 'b');
}

TEST(SettingsEscapes, AWholeTreeRoundTripsThroughOneValue) {
    // The path brings a backslash into the tree, which must be told apart from the escapes made
    // for the line breaks.
    auto document = parseDocument("[s]\nk=C:\\path\ndefine b\n  x=1\nend\n");
    Utf8Text text = SettingsContainer::saveToText(document.get());
    EXPECT_EQ(text.view().find('\r'), std::string_view::npos);
    auto copy = makeRef<SettingsDocument>();
    ASSERT_TRUE(copy->loadFromEscapedText(text));
    EXPECT_EQ(writtenPlain(*copy), writtenPlain(*document));
    // The copy still holds the tree loaded above, so the zero count shows that a failed load
    // clears it.
    EXPECT_FALSE(copy->loadFromEscapedText(t("bad\\q")));
    EXPECT_EQ(copy->childCount(), 0);
}

TEST(SettingsAssign, CopiesASectionsContentWithoutItsHeader) {
    auto document = parseDocument("[s]\na=1\ndefine b\n  c=2\nend\n");
    auto block = makeRef<SettingsBlock>();
    // The section's children are copied into a container of another kind; its name and header stay
    // behind.
    block->assignFrom(findSection(document.get(), u"s"));
    EXPECT_EQ(SettingsNode::getInt(SettingsContainer::findNamed(block.get(), u"a"), 0), 1);
    EXPECT_NE(block->findBlock(u"b"), nullptr);
    auto other = makeRef<SettingsDocument>();
    other->assignFrom(document.get());
    EXPECT_EQ(writtenPlain(*other), writtenPlain(*document));
}

} // namespace
} // namespace zt

namespace zt {
namespace {

Ref<Stream> bytesStream(std::string_view bytes) {
    auto stream = MemoryStream::create();
    // The second argument is the highest index of the buffer, the third the offset and the fourth
    // the count.
    stream->write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()) - 1, 0,
                  static_cast<int32_t>(bytes.size()));
    // Writing left the position at the end, so without this a reader would find nothing.
    stream->seek(0);
    return stream;
}

TEST(SettingsRead, ByteOrderMarksChooseTheEncoding) {
    // Kind 3 is a UTF-8 mark, 2 a UTF-16 little-endian mark and 1 no mark. The UTF-16 case gives
    // its length, 8, because the literal holds zero bytes. Its E9 00 and the C3 A9 of the others
    // are the same letter, so one expected text serves all three.
    struct Case {
        std::string bytes;
        int kind;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "a=\xC3\xA9",
         3},
        {std::string("\xFF\xFE"
                     "a\0=\0\xE9\0",
                     8),
         2},
        {"a=\xC3\xA9", 1},
        {"\xFF\xFE", 2},
    };
    for (const auto& c : cases) {
        auto stream = bytesStream(c.bytes);
        TextFileBytes read = readTextFileAsUtf8(stream.get(), 65001);
        EXPECT_EQ(read.kind, c.kind);
        if (c.bytes.size() > 2) {
            EXPECT_EQ(read.bytes.view(), "a=\xC3\xA9") << c.kind;
        } else {
            EXPECT_TRUE(read.bytes.isEmpty());
        }
    }
    // A file with nothing but a mark loads successfully as an empty document.
    auto document = makeRef<SettingsDocument>();
    auto markOnly = bytesStream("\xFF\xFE");
    EXPECT_TRUE(document->loadFromStream(markOnly.get()));
    EXPECT_EQ(document->childCount(), 0);
}

// A stream that reports whatever size it is told, for the size limit.
class SizedStream : public MemoryStream {
public:
    explicit SizedStream(int64_t size)
        : size_(size) {}
    // Changes just the reported size; the memory behind it stays empty.
    int64_t size() override { return size_; }

private:
    int64_t size_;
};

TEST(SettingsRead, UnknownOrHugeSizesAreRefused) {
    // -1 is what a stream of unknown length reports, and 0x8000000 is 128 MiB.
    for (int64_t size : {int64_t(-1), int64_t(0x8000000)}) {
        auto stream = Ref<SizedStream>::adopt(new SizedStream(size));
        EXPECT_EQ(readTextFileAsUtf8(stream.get(), 0).kind, 0) << size;
        auto document = makeRef<SettingsDocument>();
        // Gives the document content, so that the refused load can be seen to clear it.
        document->appendChild(new SettingsNode(t("old"), t("1")));
        EXPECT_FALSE(document->loadFromStream(stream.get()));
        EXPECT_EQ(document->childCount(), 0);
    }
    // Ten bytes are an acceptable size, but the stream holds none, so the read falls short and is
    // refused as well.
    auto shortStream = Ref<SizedStream>::adopt(new SizedStream(10));
    EXPECT_EQ(readTextFileAsUtf8(shortStream.get(), 0).kind, 0);
}

} // namespace
} // namespace zt
